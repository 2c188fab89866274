// Each kind of control has its own view, made and synced by the window: a button's look and
// caption follow its StyleLookup and Text, the focus moves among controls in TabOrder, and a kind
// the window has no view for is refused when the window is made.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls.h"
#include "form_window.h"

namespace {

class ButtonsForm : public TForm {
 public:
  explicit ButtonsForm(TComponent* AOwner) : TForm(AOwner) {
    Name = "ButtonsForm";
    ClientWidth = Width = 300;
    ClientHeight = 100;
    First = Place("First", 0);
    Second = Place("Second", 100);
    Third = Place("Third", 200);
  }

  TButton* First = nullptr;
  TButton* Second = nullptr;
  TButton* Third = nullptr;

 private:
  TButton* Place(const char* name, float x) {
    auto* button = CreateComponent<TButton>(name);
    button->SetParent(*this);
    button->Position.X = x;
    button->Width = 80;
    button->Height = 32;
    button->Text = name;
    return button;
  }
};

class Views : public ::testing::Test {
 protected:
  QToolButton* view(const TButton& button) const {
    return qobject_cast<QToolButton*>(window->viewOf(button));
  }
  void show() {
    window = std::make_unique<shell::FormWindow>(form);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  ButtonsForm form{nullptr};
  std::unique_ptr<shell::FormWindow> window;
};

TEST_F(Views, ButtonShowsItsTextUnlessItsLookIsTheUpArrow) {
  form.Second->StyleLookup = "arrowuptoolbutton";
  show();
  EXPECT_EQ(view(*form.First)->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(view(*form.First)->text(), "First");
  EXPECT_TRUE(view(*form.First)->icon().isNull());
  EXPECT_EQ(view(*form.Second)->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_FALSE(view(*form.Second)->icon().isNull());
  // Both are read out by their Text, shown or not.
  EXPECT_EQ(view(*form.Second)->accessibleName(), "Second");

  // Look and caption follow the model after every event.
  window->dispatch("restyle", [this] {
    form.First->StyleLookup = "arrowuptoolbutton";
    form.Second->StyleLookup = "toolbutton";  // any other look shows the caption
    form.Second->Text = "Lift";
  });
  EXPECT_EQ(view(*form.First)->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_FALSE(view(*form.First)->icon().isNull());
  EXPECT_EQ(view(*form.Second)->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(view(*form.Second)->text(), "Lift");
  EXPECT_EQ(view(*form.Second)->accessibleName(), "Lift");
}

// Created First, Second, Third; the tab order says First, Third, Second.
TEST_F(Views, TabGoesRoundTheButtonsInTabOrderNotCreationOrder) {
  form.First->TabOrder = 0;
  form.Third->TabOrder = 1;
  form.Second->TabOrder = 2;
  show();
  const struct {
    Qt::Key key;
    TButton* focused;
  } steps[] = {{Qt::Key_Tab, form.First},      {Qt::Key_Tab, form.Third},
               {Qt::Key_Tab, form.Second},     {Qt::Key_Tab, form.First},
               {Qt::Key_Backtab, form.Second}, {Qt::Key_Backtab, form.Third}};
  int step = 0;
  for (const auto& [key, focused] : steps) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(view(*focused)->hasFocus()) << "after key " << ++step;
  }
}

// A control of a kind the window cannot show must not end up as a blank widget.
TEST(ViewKinds, AnUnknownKindOfControlIsAnErrorNamingIt) {
  struct TGauge : TControl {
    using TControl::TControl;
  };
  TForm form(nullptr);
  form.ClientWidth = form.ClientHeight = 100;
  form.CreateComponent<TGauge>("Gauge1")->SetParent(form);
  try {
    shell::FormWindow window(form);
    ADD_FAILURE() << "a control with no view was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("Gauge1"), std::string::npos) << error.what();
  }
}

// An enlarged picture is filtered, not blown up into blocks, at a small enlargement and a large
// one.
TEST(PictureViews, EnlargedPicturesAreSmoothAtEverySize) {
  for (const QSize size : {QSize(190, 130), QSize(1140, 1040)}) {
    SCOPED_TRACE(size.width());
    TForm form(nullptr);
    form.ClientWidth = size.width();
    form.ClientHeight = size.height();
    auto* image = form.CreateComponent<TImage>("Image");
    image->SetParent(form);
    // 38 x 26 shown 5 and 30 times as large.
    image->Bitmap = "bird";
    image->WrapMode = TImageWrapMode::Stretch;
    image->Width = static_cast<float>(size.width());
    image->Height = static_cast<float>(size.height());
    shell::FormWindow window(form);

    const QImage source = QImage(QStringLiteral(":/pictures/bird.png"))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage smooth = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage blocky = source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const auto distance = [](QRgb a, QRgb b) {
      return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                       std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    };
    QImage shown(size, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window.viewOf(*image)->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    int telling = 0;
    int smoothLike = 0;
    for (int y = 0; y < size.height(); y += 2) {
      for (int x = 0; x < size.width(); x += 2) {
        // Where the bird lets the background through, the window's own colour shows.
        if (qAlpha(smooth.pixel(x, y)) != 255 || qAlpha(blocky.pixel(x, y)) != 255) continue;
        if (distance(smooth.pixel(x, y), blocky.pixel(x, y)) < 24) continue;
        ++telling;
        const QRgb at = shown.pixel(x, y);
        if (distance(at, smooth.pixel(x, y)) < distance(at, blocky.pixel(x, y))) ++smoothLike;
      }
    }
    ASSERT_GT(telling, 100);
    EXPECT_GT(smoothLike, telling * 9 / 10) << smoothLike << " of " << telling;
  }
}

}  // namespace

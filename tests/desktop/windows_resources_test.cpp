// The program's Windows resources, compiled here with the MinGW resource compiler and read back
// with Debian's tools: the resources linked into a resource-only DLL that wrestool lists and
// extracts from, the icon read by icotool, and the version information decompiled by windres.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qt_printers.h"
#include "skyhop_identity.h"

namespace {

constexpr int kRtIcon = 3;
constexpr int kRtGroupIcon = 14;
constexpr int kRtVersion = 16;
constexpr int kRtManifest = 24;

const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};

// Runs a tool to its end. Its output, or nothing with the reason in *failure: a tool that exits
// with an error, or that says anything on its error stream (icotool reports an unreadable file
// there and still exits with 0).
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              std::string* failure) {
  if (program.isEmpty()) {
    *failure =
        "a tool was not found when the build was configured: " + arguments.join(u' ').toStdString();
    return std::nullopt;
  }
  QProcess process;
  process.start(program, arguments);
  // No time limit: a loaded machine may take long, and a tool that never ends is the test
  // runner's to stop.
  process.waitForFinished(-1);
  const QByteArray errors = process.readAllStandardError();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
      !errors.trimmed().isEmpty()) {
    *failure =
        (program + u' ' + arguments.join(u' ')).toStdString() + " failed: " + errors.toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

struct IconImage {
  QSize listed;  // the size and depth the icon's directory gives
  int listedBits = 0;
  QImage image;  // the image stored for it
};

// The images of a .ico file as icotool lists and extracts them, in the file's order.
std::optional<std::vector<IconImage>> readIcon(const QString& ico, std::string* failure) {
  const std::optional<QByteArray> listing =
      run(QStringLiteral(SKYHOP_ICOTOOL), {QStringLiteral("--list"), ico}, failure);
  if (!listing) return std::nullopt;
  QTemporaryDir out;
  if (!run(QStringLiteral(SKYHOP_ICOTOOL),
           {QStringLiteral("--extract"), QStringLiteral("--output=") + out.path(), ico}, failure)) {
    return std::nullopt;
  }
  // icotool names each extracted image NAME_INDEX_WxHxBITS.png.
  std::map<int, QString> extracted;
  const QRegularExpression file(QStringLiteral("_(\\d+)_\\d+x\\d+x\\d+\\.png$"));
  for (const QString& name : QDir(out.path()).entryList(QDir::Files)) {
    const QRegularExpressionMatch match = file.match(name);
    if (match.hasMatch()) extracted[match.captured(1).toInt()] = out.filePath(name);
  }
  const QRegularExpression line(
      QStringLiteral("^--icon --index=(\\d+) --width=(\\d+) --height=(\\d+) --bit-depth=(\\d+)"));
  std::vector<IconImage> images;
  for (const QString& text : QString::fromUtf8(*listing).split(u'\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch()) {
      *failure = "icotool listed an entry that is not an icon: " + text.toStdString();
      return std::nullopt;
    }
    IconImage image;
    image.listed = QSize(match.captured(2).toInt(), match.captured(3).toInt());
    image.listedBits = match.captured(4).toInt();
    const auto stored = extracted.find(match.captured(1).toInt());
    if (stored != extracted.end()) image.image = QImage(stored->second);
    images.push_back(std::move(image));
  }
  return images;
}

// Five sizes, each a 32-bit image with alpha stored at the size its directory entry gives.
void expectFiveSizesOf32BitImages(const std::vector<IconImage>& images) {
  QList<QSize> sizes;
  for (const IconImage& entry : images) {
    SCOPED_TRACE(entry.listed.width());
    sizes.append(entry.listed);
    EXPECT_EQ(entry.listedBits, 32);
    ASSERT_FALSE(entry.image.isNull()) << "icotool extracted no image for this entry";
    EXPECT_EQ(entry.image.size(), entry.listed);
    EXPECT_EQ(entry.image.depth(), 32);
    EXPECT_TRUE(entry.image.hasAlphaChannel());
  }
  EXPECT_EQ(sizes, kIconSizes);
}

TEST(IconFile, HoldsFiveSizesOf32BitImages) {
  std::string failure;
  const std::optional<std::vector<IconImage>> images =
      readIcon(QStringLiteral(SKYHOP_ICO_FILE), &failure);
  ASSERT_TRUE(images) << failure;
  expectFiveSizesOf32BitImages(*images);
}

// A resource as wrestool lists it: its type, and its name (a number, or a string for named ones).
struct Listed {
  int type = 0;
  QString name;
};

class CompiledResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir dir;
    const QString res = dir.filePath(QStringLiteral("skyhop.res"));
    const QString object = dir.filePath(QStringLiteral("skyhop.o"));
    dll_ = dir.filePath(QStringLiteral("resources.dll"));
    const QString windres = QStringLiteral(SKYHOP_WINDRES);
    // Debian's MinGW binutils come without MinGW's compiler, the default preprocessor; the
    // script needs nothing from it that the host's does not do the same way.
    if (!run(windres,
             {QStringLiteral("--preprocessor=cpp"),
              QStringLiteral("--preprocessor-arg=-DRC_INVOKED"), QStringLiteral("-i"),
              QStringLiteral(SKYHOP_RC_FILE), QStringLiteral("-O"), QStringLiteral("res"),
              QStringLiteral("-o"), res},
             &failure_) ||
        !run(windres,
             {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-i"), res,
              QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"), object},
             &failure_) ||
        !run(QStringLiteral(SKYHOP_MINGW_LD),
             {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"),
              QStringLiteral("-o"), dll_, object},
             &failure_)) {
      return;
    }
    const std::optional<QByteArray> script =
        run(windres,
            {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-i"), res,
             QStringLiteral("-O"), QStringLiteral("rc")},
            &failure_);
    const std::optional<QByteArray> listing =
        script ? run(QStringLiteral(SKYHOP_WRESTOOL), {QStringLiteral("--list"), dll_}, &failure_)
               : std::nullopt;
    if (!listing) return;
    decompiled_ = QString::fromUtf8(*script);
    // --type=3 --name=1 --language=1033 [type=icon offset=0x3208 size=827]
    const QRegularExpression line(
        QStringLiteral("^--type=(\\d+) --name=('([^']*)'|\\d+) --language=\\d+"));
    for (const QString& text : QString::fromUtf8(*listing).split(u'\n', Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch match = line.match(text);
      if (!match.hasMatch()) {
        failure_ = "wrestool listed a line of an unknown form: " + text.toStdString();
        return;
      }
      const bool named = match.captured(2).startsWith(u'\'');
      listed_.push_back({match.captured(1).toInt(), named ? match.captured(3) : match.captured(2)});
    }
  }

  void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

  static std::vector<QString> namesOfType(int type) {
    std::vector<QString> names;
    for (const Listed& resource : listed_) {
      if (resource.type == type) names.push_back(resource.name);
    }
    return names;
  }

  // One resource's bytes as they are stored (or, for an icon group, as a .ico file).
  static std::optional<QByteArray> extract(int type, const QString& name, bool raw,
                                           std::string* failure) {
    QStringList arguments = {QStringLiteral("--extract"), QStringLiteral("--type=%1").arg(type),
                             QStringLiteral("--name=") + name};
    if (raw) arguments.append(QStringLiteral("--raw"));
    arguments.append(dll_);
    return run(QStringLiteral(SKYHOP_WRESTOOL), arguments, failure);
  }

  static inline std::string failure_;
  static inline QString dll_;
  static inline QString decompiled_;  // the resources written back as a script by windres
  static inline std::vector<Listed> listed_;
};

TEST_F(CompiledResources, ManifestDeclaresDpiAwarenessControlsPrivilegesAndSystems) {
  // Windows reads the manifest of a program from resource 1.
  ASSERT_EQ(namesOfType(kRtManifest), std::vector<QString>{QStringLiteral("1")});
  std::string failure;
  const std::optional<QByteArray> manifest =
      extract(kRtManifest, QStringLiteral("1"), true, &failure);
  ASSERT_TRUE(manifest) << failure;

  QXmlStreamReader xml(*manifest);
  QString dpiAwareness, dpiAware, executionLevel, assemblyVersion, commonControlsVersion;
  QSet<QString> supportedOs;
  QStringList open;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::EndElement) open.removeLast();
    if (!xml.isStartElement()) continue;
    open.append(xml.name().toString());
    const auto attribute = [&](const char* name) {
      return xml.attributes().value(QLatin1String(name)).toString();
    };
    if (xml.name() == QLatin1String("assemblyIdentity")) {
      if (open.contains(QLatin1String("dependentAssembly"))) {
        if (attribute("name") == QLatin1String("Microsoft.Windows.Common-Controls")) {
          commonControlsVersion = attribute("version");
        }
      } else {
        assemblyVersion = attribute("version");
      }
    } else if (xml.name() == QLatin1String("requestedExecutionLevel")) {
      executionLevel = attribute("level");
    } else if (xml.name() == QLatin1String("supportedOS")) {
      supportedOs.insert(attribute("Id").toLower());
    } else if (xml.name() == QLatin1String("dpiAwareness") &&
               xml.namespaceUri() ==
                   QLatin1String("http://schemas.microsoft.com/SMI/2016/WindowsSettings")) {
      open.removeLast();  // readElementText consumes the end tag
      dpiAwareness = xml.readElementText().trimmed();
    } else if (xml.name() == QLatin1String("dpiAware") &&
               xml.namespaceUri() ==
                   QLatin1String("http://schemas.microsoft.com/SMI/2005/WindowsSettings")) {
      open.removeLast();
      dpiAware = xml.readElementText().trimmed();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(assemblyVersion, QString::fromUtf8(skyhop::Version));
  EXPECT_EQ(dpiAwareness, "PerMonitorV2");
  EXPECT_EQ(dpiAware, "true/pm");
  EXPECT_EQ(commonControlsVersion, "6.0.0.0");
  EXPECT_EQ(executionLevel, "asInvoker");
  EXPECT_EQ(supportedOs, QSet<QString>({
                             "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                         }));
}

TEST_F(CompiledResources, VersionInformationCarriesTheProjectVersionAndName) {
  ASSERT_EQ(namesOfType(kRtVersion), std::vector<QString>{QStringLiteral("1")});
  // windres writes the block back only when it reads as version information (its fixed part's
  // signature among it).
  const qsizetype start = decompiled_.indexOf(QStringLiteral("1 VERSIONINFO"));
  ASSERT_GE(start, 0) << decompiled_.toStdString();
  const QString block = decompiled_.mid(start);

  const auto field = [&](const char* name) {
    const QRegularExpression pattern(
        QStringLiteral("\\n\\s*%1 ([^\\n]*)").arg(QLatin1String(name)));
    return pattern.match(block).captured(1).trimmed();
  };
  const QString dotted = QString::fromUtf8(skyhop::Version);
  ASSERT_EQ(dotted.split(u'.').size(), 4);
  const QString listed = QString(dotted).replace(u'.', QStringLiteral(", "));
  EXPECT_EQ(field("FILEVERSION"), listed);
  EXPECT_EQ(field("PRODUCTVERSION"), listed);
  EXPECT_EQ(field("FILETYPE"), QStringLiteral("0x1"));  // an application

  std::map<QString, QString> strings;
  const QRegularExpression value(QStringLiteral("VALUE \"([^\"]*)\", \"([^\"]*)\""));
  for (auto it = value.globalMatch(block); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    strings[match.captured(1)] = match.captured(2);
  }
  EXPECT_EQ(strings["FileVersion"], dotted);
  EXPECT_EQ(strings["ProductVersion"], dotted);
  EXPECT_EQ(strings["FileDescription"], "skyhop");
  EXPECT_EQ(strings["ProductName"], "skyhop");
}

TEST_F(CompiledResources, IconGroupHasFiveSizesOf32BitImages) {
  const std::vector<QString> groups = namesOfType(kRtGroupIcon);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(namesOfType(kRtIcon).size(), 5u);
  // wrestool puts the group and the icons it names back together as a .ico file.
  std::string failure;
  const std::optional<QByteArray> ico = extract(kRtGroupIcon, groups[0], false, &failure);
  ASSERT_TRUE(ico) << failure;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("group.ico"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*ico) == ico->size());
  file.close();
  const std::optional<std::vector<IconImage>> images = readIcon(path, &failure);
  ASSERT_TRUE(images) << failure;
  expectFiveSizesOf32BitImages(*images);
}

}  // namespace

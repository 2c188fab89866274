#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls.h"

namespace {

// Notes its name in a shared log when it is freed.
class TLoggedComponent : public TComponent {
 public:
  explicit TLoggedComponent(TComponent* AOwner) : TComponent(AOwner) {}
  // Out of memory for the log ends the test run, which is what it should do.
  ~TLoggedComponent() override {  // NOLINT(bugprone-exception-escape)
    if (Log != nullptr) Log->push_back(Name);
  }
  std::vector<std::string>* Log = nullptr;
};

TLoggedComponent* Logged(TComponent& Owner, std::string AName, std::vector<std::string>& Log) {
  auto* created = Owner.CreateComponent<TLoggedComponent>(std::move(AName));
  created->Log = &Log;
  return created;
}

// Later components may point at earlier ones (a child at its parent), so the owner frees them
// latest first; a component's own components go right after it, latest first too.
TEST(Components, OwnerFreesThemLatestFirstEachWithItsOwn) {
  std::vector<std::string> log;
  {
    TLoggedComponent owner(nullptr);
    Logged(owner, "first", log);
    TLoggedComponent* second = Logged(owner, "second", log);
    Logged(*second, "second's first", log);
    Logged(*second, "second's second", log);
    Logged(owner, "third", log);
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "second's second", "second's first",
                                           "first"}));
}

}  // namespace

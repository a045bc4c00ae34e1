#include "platform/module_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/component/class_factory.h"

namespace glim {
namespace {

TEST(ModuleLoader, RefusesRelativeAndMissingModules) {
  std::string why;
  EXPECT_EQ(LoadSharedModule("libglimplay.so", &why), nullptr);  // never searched for
  EXPECT_NE(why.find("not an absolute path"), std::string::npos) << why;
  why.clear();
  EXPECT_EQ(LoadSharedModule("", &why), nullptr);
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_EQ(LoadSharedModule("/nonexistent/libnothing.so", &why), nullptr);
  EXPECT_FALSE(why.empty());  // the loader's own reason
}

// The library names itself by an address it holds, loads by that path as the same module and
// finds its exports there.
TEST(ModuleLoader, FindsTheLibraryAndItsSymbols) {
  std::string path = ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("libglimplay"), std::string::npos) << path;

  std::string why;
  SharedModule* module = LoadSharedModule(path, &why);
  ASSERT_NE(module, nullptr) << why;
  EXPECT_EQ(FindModuleSymbol(module, "DllGetClassObject"), reinterpret_cast<void*>(&DllGetClassObject));
  EXPECT_EQ(FindModuleSymbol(module, "NoSuchExportAnywhere"), nullptr);
  UnloadSharedModule(module);  // the process still holds it: the function stays callable
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject)), path);

  int local = 0;
  EXPECT_EQ(ModulePathOf(&local), "");  // the stack is no module
}

}  // namespace
}  // namespace glim

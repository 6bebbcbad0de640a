// Proves GoogleTest, fmt and nlohmann-json from the Windows prefix link and
// run (under Wine through CTest), as the project's tests will.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(WindowsStack, FormatsAndParses) {
  const auto doc = nlohmann::json::parse(R"({"well": "井1", "depth": 1234.5})");
  EXPECT_EQ(fmt::format("{} {:.1f}", doc["well"].get<std::string>(), doc["depth"].get<double>()),
            "井1 1234.5");
}

#include "json_io.h"

#include <gtest/gtest.h>

#include "files.h"
#include "test_support.h"

namespace well {
namespace {

TEST(JsonWriteBack, KeepsOrderFormsAndNonAscii) {
  const std::string text = R"({"wellName": "测试井-1", "totalDepth_m": 1500.0, "n": 500, "big": 1e-05,
    "nested": {"z": [1, 2.5, {"k": null}], "a": {}, "b": [], "t": true},
    "q": "say \"hi\"\\ \n tab\t"})";
  Json doc = parse_json_text(text);
  doc["deviationData"] = Json::object();
  doc["deviationData"]["deviationAngle_deg"] = 0;
  EXPECT_EQ(dump_json_pretty(doc),
            "{\n"
            "  \"wellName\": \"测试井-1\",\n"
            "  \"totalDepth_m\": 1500.0,\n"
            "  \"n\": 500,\n"
            "  \"big\": 1e-05,\n"
            "  \"nested\": {\n"
            "    \"z\": [\n"
            "      1,\n"
            "      2.5,\n"
            "      {\n"
            "        \"k\": null\n"
            "      }\n"
            "    ],\n"
            "    \"a\": {},\n"
            "    \"b\": [],\n"
            "    \"t\": true\n"
            "  },\n"
            "  \"q\": \"say \\\"hi\\\"\\\\ \\n tab\\t\",\n"
            "  \"deviationData\": {\n"
            "    \"deviationAngle_deg\": 0\n"
            "  }\n"
            "}");
}

TEST(JsonRead, RejectsBomInvalidJsonAndNonObjects) {
  EXPECT_THROW(parse_json_text("\xEF\xBB\xBF{}"), JsonError);
  EXPECT_THROW(parse_json_text("{\"a\": }"), JsonError);
  EXPECT_THROW(parse_json_text("{\"a\": \"\xff\"}"), JsonError);
  test::TempWorkDir dir;
  test::write_file("list.json", "[1, 2]");
  EXPECT_THROW(load_json_object("list.json"), JsonError);
  EXPECT_THROW(load_json_file("missing.json"), std::runtime_error);
}

TEST(PyStr, ValuesAsRead) {
  Json doc = parse_json_text(R"({"i": 500, "r": 500.0, "n": null, "t": true, "f": false, "s": "12 1/4\"",
    "l": [1, "a"], "o": {"k": 0.5}})");
  EXPECT_EQ(py_str(doc["i"]), "500");
  EXPECT_EQ(py_str(doc["r"]), "500.0");
  EXPECT_EQ(py_str(doc["n"]), "None");
  EXPECT_EQ(py_str(doc["t"]), "True");
  EXPECT_EQ(py_str(doc["f"]), "False");
  EXPECT_EQ(py_str(doc["s"]), "12 1/4\"");
  EXPECT_EQ(py_str(doc["l"]), "[1, 'a']");
  EXPECT_EQ(py_str(doc["o"]), "{'k': 0.5}");
}

TEST(IsGiven, NullEmptyAndNullTextAreAbsent) {
  Json doc = parse_json_text(R"({"a": null, "b": "", "c": "NuLl", "d": 0, "e": "abc"})");
  EXPECT_FALSE(is_given(nullptr));
  EXPECT_FALSE(is_given(&doc["a"]));
  EXPECT_FALSE(is_given(&doc["b"]));
  EXPECT_FALSE(is_given(&doc["c"]));
  EXPECT_TRUE(is_given(&doc["d"]));
  EXPECT_TRUE(is_given(&doc["e"]));
}

TEST(Files, CopyKeepsBytesAndTimeAndRefusesSelfCopy) {
  test::TempWorkDir dir;
  test::write_file("a.json", "{\"x\": 1}\n");
  auto old_time = std::filesystem::last_write_time("a.json") - std::chrono::hours(5);
  std::filesystem::last_write_time("a.json", old_time);
  copy_file_with_mtime("a.json", "a_backup.json");
  EXPECT_EQ(test::read_file("a_backup.json"), "{\"x\": 1}\n");
  EXPECT_EQ(std::filesystem::last_write_time("a_backup.json"), old_time);
  EXPECT_THROW(copy_file_with_mtime("a.json", "a.json"), std::runtime_error);
  EXPECT_EQ(test::read_file("a.json"), "{\"x\": 1}\n");
  namespace fs = std::filesystem;
  fs::permissions("a.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("a.json", "link.json");
  replace_file_atomically("link.json", "new");
  EXPECT_EQ(test::read_file("a.json"), "new");
  EXPECT_TRUE(fs::is_symlink("link.json"));
  EXPECT_EQ(fs::status("a.json").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "no temporary file left";
}

}  // namespace
}  // namespace well

/*
 * Checks that a JSON document can be read, edited and written back without losing its form, and
 * that files are replaced whole or not at all. The JSON tests feed literal texts to the parser and
 * compare the dumped text or the full error message, so a change of wording or number form shows
 * up here. The file tests work in a temporary working directory and use relative names, which is
 * why the directory object has to be created before the first write. They then count the folder's
 * entries to prove that no temporary file is left behind.
 */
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
  // A member added after parsing lands behind those already read, so deviationData is expected
  // last. The 0 assigned here is an integer and must come out as 0, while the 1500.0 read above
  // keeps its decimal.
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
  // The braces after the mark are a valid document, so the byte order mark alone causes this
  // refusal.
  EXPECT_THROW(parse_json_text("\xEF\xBB\xBF{}"), JsonError);
  EXPECT_THROW(parse_json_text("{\"a\": }"), JsonError);
  EXPECT_THROW(parse_json_text("{\"a\": \"\xff\"}"), JsonError);
  test::TempWorkDir dir;
  // A list is well-formed JSON, so it takes the object loader to refuse it.
  test::write_file("list.json", "[1, 2]");
  EXPECT_THROW(load_json_object("list.json"), JsonError);
  EXPECT_THROW(load_json_file("missing.json"), std::runtime_error);
}

// Integers a 64-bit integer cannot hold would be written back changed: the
// document is refused, naming the member; the extremes that fit are kept.
TEST(JsonRead, IntegersBeyondSixtyFourBitsAreRefusedNamingTheMember) {
  // The values lie just or far outside the range: 2^70, -2^63 - 1 and 2^64. In the second text a
  // key holds an escaped quote and a value is a lone bracket. Neither may disturb the path, which
  // counts list positions from 0 and so gives a[1].c.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"tag": 1180591620717411303424})",
       "整数 1180591620717411303424 超出 64 位整数范围，无法原样保存（成员 tag）"},
      {R"({"a": [1, {"b\"x": "[", "c": -9223372036854775809}]})",
       "整数 -9223372036854775809 超出 64 位整数范围，无法原样保存（成员 a[1].c）"},
      {"[0, 18446744073709551616]", "整数 18446744073709551616 超出 64 位整数范围，无法原样保存（成员 [1]）"},
  };
  for (const auto& [text, message] : refused) {
    try {
      parse_json_text(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const JsonError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(message) + "：请把它写成文本或实数") << text;
    }
  }
  // The parser ends the text at a NUL byte; what follows is never scanned.
  EXPECT_NO_THROW(parse_json_text(std::string("6\0{]},:\"x", 8)));
  // The three integers are 2^63 - 1, -2^63 and 2^64 - 1. A real beyond that range and a long run
  // of digits inside a text are not integers, so both are accepted.
  const std::string kept =
      R"({"max": 9223372036854775807, "min": -9223372036854775808, "unsigned": 18446744073709551615, "real": 1e30, "text": "99999999999999999999"})";
  EXPECT_EQ(dump_json_pretty(parse_json_text(kept)),
            "{\n  \"max\": 9223372036854775807,\n  \"min\": -9223372036854775808,\n"
            "  \"unsigned\": 18446744073709551615,\n  \"real\": 1e+30,\n  \"text\": \"99999999999999999999\"\n}");
}

// Syntax errors say where (line and column in characters) and what, in
// Chinese, and never echo the raw bytes they read.
TEST(JsonRead, SyntaxErrorsSayWhereAndWhatInChinese) {
  // Columns count characters from 1: in the third text 井 takes three bytes but one column, which
  // puts the bad byte at column 8. A text that stops early is reported one past its end, so 11
  // characters give column 12. The number overflow carries no position.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a": })", "JSON 格式错误（第1行第7列）：此处应为一个值（数字、\"文本\"、true、false、null、对象或列表）"},
      {"{\n  \"井名\": 1,\n  a: 1}", "JSON 格式错误（第3行第3列）：此处应为用双引号括起的成员名"},
      {"{\"井\": \"\xff\"}", "JSON 格式错误（第1行第8列）：文本不是有效的 UTF-8 编码"},
      {"{} x", "JSON 格式错误（第1行第4列）：文档结束后还有多余的内容"},
      {"[1 2]", "JSON 格式错误（第1行第4列）：列表中此处应为逗号或 ]"},
      {R"({"a" 1})", "JSON 格式错误（第1行第6列）：成员名之后应为冒号"},
      {R"({"a": [1, 2)", "JSON 格式错误（第1行第12列）：文档在此处意外结束（缺少 }、] 或引号？）"},
      {R"({"a": 1e400})", "JSON 格式错误：数字超出可表示的范围"},
  };
  for (const auto& [text, message] : cases) {
    try {
      parse_json_text(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const JsonError& e) {
      // Comparing the whole message, not a part of it, is what would catch raw input bytes being
      // appended.
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
}

TEST(JsonRead, NestingBeyondTheLimitIsRefusedWithoutACrash) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(parse_json_text(nested(kMaxJsonDepth)));
  // The brackets sit inside two objects, so the first depth is three levels over the limit in
  // total. The second is deep enough to show whether the refusal comes before recursion exhausts
  // the stack.
  for (int depth : {kMaxJsonDepth + 1, 100000}) {
    try {
      parse_json_text("{\"legendConfig\": {\"Key\": " + nested(depth) + "}}");
      ADD_FAILURE() << depth << " levels were accepted";
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find("JSON嵌套层数超过上限 256 层"), std::string::npos) << e.what();
    }
  }
  // Brackets inside texts are not nesting.
  EXPECT_NO_THROW(parse_json_text("{\"a\": \"" + nested(1000) + "\\\"[\"}"));
}

TEST(JsonValues, SameValueTellsFormsApart) {
  const Json doc = parse_json_text(R"({"a": 0, "b": 1500, "c": 1500.0, "d": {"x": 1, "y": 2}, "e": {"y": 2, "x": 1}})");
  EXPECT_TRUE(same_value(doc["a"], Json(0)));  // read unsigned, set signed: the same integer
  EXPECT_FALSE(same_value(doc["b"], doc["c"]));
  EXPECT_FALSE(same_value(doc["d"], doc["e"])) << "member order is part of the form";
  // Dumping and parsing again must give the same value in the strict sense used here, number forms
  // and member order included.
  EXPECT_TRUE(same_value(doc, parse_json_text(doc.dump())));
  EXPECT_EQ(describe_value(doc["c"]), "数字 1500.0");
  EXPECT_EQ(describe_value(Json("a\"b")), "文本 \"a\\\"b\"");
}

TEST(JsonValues, ShownAsRead) {
  Json doc = parse_json_text(R"({"i": 500, "r": 500.0, "n": null, "t": true, "f": false, "s": "12 1/4\"",
    "l": [1, "a"], "o": {"k": 0.5}})");
  // A text on its own appears bare, but inside a list or object it gets single quotes, as 'a' and
  // 'k' show. Null and the booleans take their Python spelling.
  EXPECT_EQ(as_read(doc["i"]), "500");
  EXPECT_EQ(as_read(doc["r"]), "500.0");
  EXPECT_EQ(as_read(doc["n"]), "None");
  EXPECT_EQ(as_read(doc["t"]), "True");
  EXPECT_EQ(as_read(doc["f"]), "False");
  EXPECT_EQ(as_read(doc["s"]), "12 1/4\"");
  EXPECT_EQ(as_read(doc["l"]), "[1, 'a']");
  EXPECT_EQ(as_read(doc["o"]), "{'k': 0.5}");
}

TEST(IsGiven, NullEmptyAndNullTextAreAbsent) {
  Json doc = parse_json_text(R"({"a": null, "b": "", "c": "NuLl", "d": 0, "e": "abc"})");
  // A null pointer counts as absent, just like a null value, an empty text or the word null in any
  // mix of case. The number 0 is a real value and must not be dropped.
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
  // Going back five hours keeps a copy stamped with the current time from passing by chance.
  auto old_time = std::filesystem::last_write_time("a.json") - std::chrono::hours(5);
  std::filesystem::last_write_time("a.json", old_time);
  copy_file_with_mtime("a.json", "a_backup.json");
  EXPECT_EQ(test::read_file("a_backup.json"), "{\"x\": 1}\n");
  EXPECT_EQ(std::filesystem::last_write_time("a_backup.json"), old_time);
  EXPECT_THROW(copy_file_with_mtime("a.json", "a.json"), std::runtime_error);
  // The contents are read again because a self-copy that opened its target for writing first would
  // have emptied the file before failing.
  EXPECT_EQ(test::read_file("a.json"), "{\"x\": 1}\n");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  namespace fs = std::filesystem;
  fs::permissions("a.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("a.json", "link.json");
  // Writing through the link must change the file it points to and leave the link a link. The
  // permissions set above must also survive, although the contents are replaced.
  replace_file_atomically("link.json", "new");
  EXPECT_EQ(test::read_file("a.json"), "new");
  EXPECT_TRUE(fs::is_symlink("link.json"));
  EXPECT_EQ(fs::status("a.json").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The three entries are a.json, a_backup.json and link.json.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "no temporary file left";
#endif
}

TEST(Files, WrittenWithEitherDurabilityTheFileIsWholeAndNoTemporaryStays) {
  namespace fs = std::filesystem;
  test::TempWorkDir dir;
  fs::create_directory("out");
  os::FileSystemFlush flush("out");  // before the writes, as a batch well opens it
  for (const Durability durability : {Durability::EachFile, Durability::Together}) {
    test::write_file("out/a.csv", "old");
    write_text_file("out/a.csv", "new\n", durability);
    // The newline passed in is written as the platform's line end, so the expected bytes depend on
    // kTextLineEnd.
    EXPECT_EQ(test::read_file("out/a.csv"), std::string("new") + kTextLineEnd);
    {
      // The inner scope ends the object's life without a commit. Its destructor must then discard
      // what was written, so neither b.csv nor a temporary may remain.
      AtomicFile abandoned("out/b.csv", durability);
      abandoned.write("never committed");
    }
    EXPECT_FALSE(fs::exists("out/b.csv"));
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1) << "no temporary file left";
  }
  EXPECT_NO_THROW(flush.flush());
#ifndef _WIN32  // Windows flushes each file as it closes and has nothing to open here
  try {
    os::FileSystemFlush missing("missing");
    ADD_FAILURE() << "a missing folder was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "[Errno 2] No such file or directory: 'missing'");
  }
#endif
}

}  // namespace
}  // namespace well

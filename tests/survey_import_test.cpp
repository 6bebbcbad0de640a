// Survey files as contractors export them: encodings, headers, delimiters
// and units read into the same stations the document gives, and failures that
// name the file, the line and the column. Also the text decoding under them.
#include "survey_import.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "json_io.h"
#include "os.h"
#include "text.h"
#include "test_support.h"
#include "text_encoding.h"

namespace well {
namespace {

// A case whose text is nullopt expects the bytes to be refused; the others expect exact UTF-8
// output.
TEST(DecodeText, UnicodeOrGbkToUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> text;
  };
  // The UTF-16 bytes carry an explicit length because a plain literal would stop at the first NUL.
  // Those four bytes, 'M', 0, 'D', 0, are well-formed UTF-8 by themselves, so a decoder that
  // tested nothing but well-formedness would accept them. The cut-off case is the complete pair B2
  // E2 followed by the lone lead byte C9, so one good character does not rescue the text.
  const std::vector<Case> cases{
      {"ASCII", "MD,Inc\n", "MD,Inc\n"},
      {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBF测深", "测深"},
      {"UTF-8 without the mark", "井斜角", "井斜角"},
      {"GBK", "\xB2\xE2\xC9\xEE,\xBE\xAE\xD0\xB1", "测深,井斜"},
      {"GBK full-width brackets", "\xBE\xAE\xC9\xEE\xA3\xA8m\xA3\xA9", "井深（m）"},
      {"code page 936 euro sign", "\x80", "€"},
      {"neither: 0xFF", "MD\xFF", std::nullopt},
      {"neither: a lead byte cut off", "\xB2\xE2\xC9", std::nullopt},
      {"UTF-16 text", std::string("M\0D\0", 4), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_text(c.bytes), c.text) << c.name;
}

// Worked out by their bits, the refused sequences carry these values: C0 AF holds 0x2F, which fits
// in one byte; ED A0 80 holds U+D800; F4 90 80 80 holds U+110000, one past the last code point.
TEST(DecodeText, Utf8MeansWellFormed) {
  EXPECT_TRUE(is_valid_utf8("测深 °"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong '/'
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

// The very same doubles, not near ones.
void expect_same_stations(const std::vector<SurveyStation>& got, const std::vector<SurveyStation>& want) {
  // A fatal assertion leaves just this helper, before the loop could index past the shorter
  // vector. The calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].md_m, want[i].md_m) << i;
    EXPECT_EQ(got[i].inc_deg, want[i].inc_deg) << i;
    EXPECT_EQ(got[i].azi_deg, want[i].azi_deg) << i;
  }
}

// Rows "md,1,2" from `first` to `last` metres, 100 m apart.
std::string rows(int first, int last) {
  std::string out;
  for (int md = first; md <= last; md += 100) out += std::to_string(md) + ",1,2\n";
  return out;
}

// The expected lists start with a vertical station at 0 m. It is added when the file starts
// deeper, and not doubled when the file has its own row at 0. An azimuth of 360 is expected back
// as 0.
TEST(SurveyFile, ReadsTheStationsOfEachForm) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<SurveyStation> stations;  // the tie-in included
  };
  // Expected depths are written as products with this factor because the comparison is exact: a
  // rounded literal for 1000 ft could differ in its last bit.
  const double ft = 0.3048;
  // Some cases guard against tempting shortcuts. A title line that begins with a column's name and
  // a colon must not be taken for the header, and the row ",," counts as empty instead of lacking
  // values. In "Azi deg" a single blank separates a name from its unit, while the same blank
  // elsewhere in that line separates columns. The vertical depth column among the extras must not
  // be mistaken for the measured depth.
  const std::vector<Case> cases{
      {"UTF-8 with the mark, Chinese header, CR LF",
       "\xEF\xBB\xBF测深(m),井斜(°),方位(°)\r\n0,0,0\r\n500.5,3.25,45\r\n1000,12.5,360\r\n",
       {{0, 0, 0}, {500.5, 3.25, 45}, {1000, 12.5, 0}}},
      {"GBK: 井深（m）,井斜角,网格方位",
       "\xBE\xAE\xC9\xEE\xA3\xA8m\xA3\xA9,\xBE\xAE\xD0\xB1\xBD\xC7,\xCD\xF8\xB8\xF1\xB7\xBD\xCE\xBB\n100,1,10\n200,2,"
       "20\n",
       {{0, 0, 0}, {100, 1, 10}, {200, 2, 20}}},
      {"feet, tabs",
       "MD (ft)\tInc\tAzi\n1000\t10\t90\n2000\t20\t95\n",
       {{0, 0, 0}, {1000 * ft, 10, 90}, {2000 * ft, 20, 95}}},
      {"feet after a blank, brackets",
       "Depth ft,Incl [deg],Azimuth [°]\n100,1,2\n200,2,3\n",
       {{0, 0, 0}, {100 * ft, 1, 2}, {200 * ft, 2, 3}}},
      {"英尺", "斜深（英尺）,井斜角（度）,方位角\n100,1,2\n200,2,3\n", {{0, 0, 0}, {100 * ft, 1, 2}, {200 * ft, 2, 3}}},
      {"a row of units below the header",
       "MD\tInc\tAzi\nft\tdeg\tdeg\n100\t1\t2\n200\t2\t3\n",
       {{0, 0, 0}, {100 * ft, 1, 2}, {200 * ft, 2, 3}}},
      {"columns lined up with blanks",
       "  Measured Depth   INC    azi\n  0.0     0.00   0.00\n  250.0   5.50   120.25\n",
       {{0, 0, 0}, {250, 5.5, 120.25}}},
      {"uneven blanks", "MD  Inc Azi\n100 1 2\n200  2   3\n", {{0, 0, 0}, {100, 1, 2}, {200, 2, 3}}},
      {"single blanks, units as words",
       "MD (m) Inc (deg) Azi deg\n100 1 2\n200 2 3\n",
       {{0, 0, 0}, {100, 1, 2}, {200, 2, 3}}},
      {"semicolons, quoted cells",
       "\"MD\";\"Inc\";\"Azi\"\n\"100\";\"1\";\"2\"\n200;2;3\n",
       {{0, 0, 0}, {100, 1, 2}, {200, 2, 3}}},
      {"extra columns",
       "序号,测深,井斜,垂深,方位,备注\n1,100,1.5,99.99,30,开始\n2,200,2,199.9,31,\n",
       {{0, 0, 0}, {100, 1.5, 30}, {200, 2, 31}}},
      {"title lines, comments, blank and empty rows before and between",
       "某某井测斜数据\n测深: 自转盘面起\n\n# exported 2024-05-01\n"
       "MD,Inc,Azi\n100,1,2\n\n,,\n# end of run 1\n200,2,3\n",
       {{0, 0, 0}, {100, 1, 2}, {200, 2, 3}}},
      {"lone CR line ends", "MD,Inc,Azi\r100,1,2\r200,2,3\r", {{0, 0, 0}, {100, 1, 2}, {200, 2, 3}}},
  };
  for (const Case& c : cases) {
    // The helper's failures point at lines inside the helper, so the trace is what tells which
    // case failed.
    SCOPED_TRACE(c.name);
    expect_same_stations(parse_survey_file(c.bytes, "x.csv").stations, c.stations);
  }
}

// The same values in the document and in a file give the same doubles, so
// either source makes the same survey.csv.
TEST(SurveyFile, SameStationsAsTheDocument) {
  // The values stay text so that both sources hold identical digits. Doubles just below 360 lie
  // about 5.7e-14 apart, so 359.99999999999999 reads as 360 itself. "1e2" checks that both readers
  // take an exponent.
  const std::vector<std::array<const char*, 3>> values{
      {"152.4", "0.1", "359.99999999999999"},
      {"1234.5678901234567", "12.345", "1e2"},
      {"2000", "89.99", "360"},
  };
  std::string file = "MD,Inc,Azi\n";
  std::string json = "{\"surveyStations\": [";
  for (const auto& [md, inc, azi] : values) {
    file += std::string(md) + "," + inc + "," + azi + "\n";
    // The text ends in '[' just before the first object, so a comma goes in front of the later
    // ones. The closing "]}" is added when the text is parsed.
    json += std::string(json.back() == '[' ? "" : ",") + "{\"md_m\": " + md + ", \"inc_deg\": " + inc +
            ", \"azi_deg\": " + azi + "}";
  }
  const SurveyInput from_file = parse_survey_file(file, "x.csv");
  const std::optional<SurveyInput> from_document = read_survey(parse_json_text(json + "]}"));
  // Fatal, because the optional is dereferenced on the next lines.
  ASSERT_TRUE(from_document);
  EXPECT_EQ(from_file.given, from_document->given);
  expect_same_stations(from_file.stations, from_document->stations);
  // A file has nowhere to state the section azimuth, so it stays unset.
  EXPECT_FALSE(from_file.section_azimuth_deg);
}

// Messages are compared whole, so a change of wording in the importer has to be made here too.
TEST(SurveyFile, FailuresNameTheFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // The end shared by the two missing-column messages, listing the accepted headers.
  const std::string names =
      "（可用表头: 测深/井深/斜深/MD/Depth/Measured Depth, 井斜/井斜角/Inc/Incl/Inclination, "
      "方位/方位角/网格方位/Azi/Azimuth）";
  const std::vector<Case> cases{
      {"a text in line 17", "MD,井斜,Azi\n" + rows(100, 1500) + "1600,abc,2\n",
       "测斜文件 'x.csv' 第17行 '井斜' 列的值 'abc' 不是数字"},
      {"a missing column", "测深,井斜\n100,1\n", "测斜文件 'x.csv' 缺少 '方位' 列" + names},
      {"no header at all", "100,1,2\n200,2,3\n", "测斜文件 'x.csv' 缺少 '测深' 列" + names},
      {"neither UTF-8 nor GBK", "MD,Inc,Azi\n100,1\xFF,2\n", "测斜文件 'x.csv' 不是 UTF-8 或 GBK 文本"},
      {"UTF-16", std::string("M\0D\0,\0", 6), "测斜文件 'x.csv' 不是 UTF-8 或 GBK 文本"},
      {"empty", "", "测斜文件 'x.csv' 是空的，没有表头和测点"},
      {"blank lines and comments only", "\r\n  \n# nothing\n", "测斜文件 'x.csv' 是空的，没有表头和测点"},
      {"a header and no rows", "\xEF\xBB\xBFMD,Inc,Azi\r\n\r\n", "测斜文件 'x.csv' 只有表头，没有测点数据"},
      {"one station", "MD,Inc,Azi\n100,1,2\n", "测斜文件 'x.csv' 至少需要两个测点，实际为 1 个"},
      {"an empty cell", "MD,Inc,Azi\n100,,2\n", "测斜文件 'x.csv' 第2行 'Inc' 列没有值"},
      {"a short row", "MD,Inc,Azi\n100,1\n", "测斜文件 'x.csv' 第2行 'Azi' 列没有值"},
      {"a value out of range", "MD,Inc (°),Azi\n100,1,2\n200,181,3\n",
       "测斜文件 'x.csv' 第3行 'Inc (°)' 列 应在 0–180° 之间，实际为 181.0"},
      {"a depth not below the last, in metres", "MD ft,Inc,Azi\n100,1,2\n100,2,3\n",
       "测斜文件 'x.csv' 第3行 'MD ft' 列 应大于上一测点的测深 30.48m，实际为 30.48m"},
      {"a blank-separated row short of a value", "MD Inc Azi Tvd\n100 1 2 99\n200 2 3\n",
       "测斜文件 'x.csv' 第3行有 3 个值，表头有 4 列（以空白分隔的文件，每行的值须与表头的列一一对应）"},
      {"an unknown depth unit", "MD (km),Inc,Azi\n1,1,2\n",
       "测斜文件 'x.csv' 第1行 'MD (km)' 列的单位 'km' 不是深度单位（可用: m, 米, ft, 英尺）"},
      {"an angle not in degrees", "MD,Inc [rad],Azi\n1,1,2\n",
       "测斜文件 'x.csv' 第1行 'Inc [rad]' 列的单位 'rad' 不是角度单位（可用: °, deg, 度）"},
      {"two azimuth columns", "测深,井斜,方位,网格方位\n100,1,2,3\n",
       "测斜文件 'x.csv' 第1行的表头有两列都是 '方位' 列: '方位' 和 '网格方位'"},
  };
  for (const Case& c : cases) {
    try {
      parse_survey_file(c.bytes, "x.csv");
      // Records the failure without throwing, so the catch below is not entered and the remaining
      // cases still run.
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(SurveyFile, ReadFromDiskOrSaysWhyNot) {
  // The names below are relative, so they resolve inside this scratch folder.
  test::TempWorkDir dir;
  test::write_file("survey.txt", "井深\t井斜\t方位\n100\t1\t2\n200\t2\t3\n");
  // Counts the rows of the file, without the added station at 0 m.
  EXPECT_EQ(read_survey_file("survey.txt").given, 2u);
  try {
    read_survey_file("none.csv");
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    // Wrapped in std::string because two char pointers would be compared by address, not by
    // content.
    EXPECT_EQ(std::string(e.what()), "测斜文件 'none.csv' 无法读取: [Errno 2] No such file or directory: 'none.csv'");
  }
}

}  // namespace
}  // namespace well

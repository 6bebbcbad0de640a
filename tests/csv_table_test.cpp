/*
 * Pins the CSV layer from the written bytes up to typed cells. One test writes a file and compares
 * it whole; the others hand literals to parse_csv, whose result is checked directly or passed on
 * to CsvRecords and Table. Row numbers in error texts count the header as row 1, so data index 1
 * reads as row 3.
 */
#include <gtest/gtest.h>

#include "csv.h"
#include "table.h"
#include "test_support.h"

namespace well {
namespace {

TEST(CsvWriter, BomCrLfAndMinimalQuoting) {
  test::TempWorkDir dir;
  {
    CsvWriter w("out.csv");
    w.write_row({"序号", "备注_in"});
    w.write_row({"1", "13 3/8\""});
    w.write_row({"2", "a,b"});
    w.write_row({"3", "line\nbreak"});
    w.write_row({"4", "plain"});
    w.close();
  }
  // A cell is quoted when it holds a quote, a comma or a line break. An inner quote is doubled, so
  // 13 3/8" ends in three quotes, and a line break inside a cell stays a bare LF while rows end in
  // CRLF.
  EXPECT_EQ(test::read_file("out.csv"),
            "\xEF\xBB\xBF序号,备注_in\r\n1,\"13 3/8\"\"\"\r\n2,\"a,b\"\r\n3,\"line\nbreak\"\r\n4,plain\r\n");
}

TEST(CsvReader, RoundTripsWhatTheWriterWrites) {
  // The literal is split after the BOM because \xBF would otherwise take in the a as a further hex
  // digit. The blank line yields no row.
  CsvData d = parse_csv(
      "\xEF\xBB\xBF"
      "a,b\r\n1,\"x,\"\"y\"\"\"\r\n\r\n2,\"multi\nline\"\n");
  ASSERT_EQ(d.header, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[0][1], "x,\"y\"");
  EXPECT_EQ(d.rows[1][1], "multi\nline");
}

TEST(CsvReader, MalformedFilesRaise) {
  // In order: unclosed quote, row too long, row too short, no header, bytes that are not UTF-8.
  for (const char* bad : {"a,b\n1,\"open\n", "a,b\n1,2,3\n", "a,b\n1\n", "", "a\n\xff\xfe\n"})
    EXPECT_THROW(parse_csv(bad), CsvError) << bad;
}

TEST(CsvRecords, LookupByNameWithClearErrors) {
  CsvRecords r(parse_csv("name,depth\nx,12.5\ny,abc\n"));
  EXPECT_EQ(r.rows()[0].number("depth"), 12.5);
  EXPECT_EQ(r.rows()[0].at("name"), "x");
  try {
    r.rows()[1].number("depth");
    FAIL();
  } catch (const CsvError& e) {
    EXPECT_STREQ(e.what(), "第3行 depth 不是数字: 'abc'");  // the row as a spreadsheet numbers it
  }
  try {
    r.rows()[0].at("top");
    FAIL();
  } catch (const MissingColumn& e) {
    EXPECT_STREQ(e.what(), "缺少列 top");
  }
  // A table names its file as well.
  const Table t = Table::from_csv(parse_csv("name,depth\nx,12.5\ny,abc\n"), "sections.csv");
  EXPECT_EQ(t.numeric(0, "depth"), 12.5);
  try {
    t.numeric(1, "depth");
    FAIL();
  } catch (const CsvError& e) {
    EXPECT_STREQ(e.what(), "sections.csv 第3行 depth 不是数字: 'abc'");
  }
  EXPECT_THROW(t.column_index("top"), CsvError);
}

TEST(Table, ColumnTyping) {
  Table t =
      Table::from_csv(parse_csv("int,dbl,gap,text,none,nulls\n"
                                "660,311.1,1,12 1/4,,null\n"
                                "0,0,,abc,,\n"));
  EXPECT_EQ(t.column_type("int"), ColumnType::Int);
  EXPECT_EQ(t.column_type("dbl"), ColumnType::Double);
  EXPECT_EQ(t.column_type("gap"), ColumnType::Double);  // a missing cell makes whole numbers doubles
  EXPECT_EQ(t.column_type("text"), ColumnType::Text);
  EXPECT_EQ(t.column_type("none"), ColumnType::Double);
  EXPECT_EQ(t.column_type("nulls"), ColumnType::Double);
  EXPECT_EQ(t.cell(0, "int").str(), "660");
  // The 311.1 above makes the column Double, so the whole number 0 prints as 0.0.
  EXPECT_EQ(t.cell(1, "dbl").str(), "0.0");
  EXPECT_EQ(t.cell(0, "gap").str(), "1.0");
  EXPECT_TRUE(t.cell(1, "gap").missing());
  EXPECT_EQ(t.cell(1, "gap").str(), "nan");
  EXPECT_EQ(t.number(0, "dbl"), 311.1);
  // Asking a text cell for a number gives an empty optional, not an error.
  EXPECT_FALSE(t.number(0, "text").has_value());
  EXPECT_THROW(t.cell(0, "absent"), MissingColumn);
}

TEST(Table, HeaderOnlyFileHasColumnsAndNoRows) {
  Table t =
      Table::from_csv(parse_csv("\xEF\xBB\xBF"
                                "a,b\r\n"));
  EXPECT_EQ(t.columns().size(), 2u);
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace well

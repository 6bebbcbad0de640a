/*
 * Words the progress messages of the data stage in Chinese and hands each one to narrator_, whose
 * call (line, progress, done, note, warning or failure) sets its weight. The methods return
 * nothing and compute no results: depths, radii and ratios arrive finished from the caller, and
 * only finding counts and number formatting are worked out here. Since each message goes out as
 * its method is called, the order of the output is the caller's order of calls. Started and done
 * methods form pairs around the work, and some add blank lines that separate the blocks.
 */
#include "data_narrator.h"

#include "design_check.h"
#include "numfmt.h"
#include "schema.h"

namespace well {

// These four pass the caller's text on unchanged, so the choice of method alone decides the
// weight; a skipped step counts as a warning, not a failure.
void DataNarrator::plain(const std::string& text) { narrator_.line(text); }
void DataNarrator::step_succeeded(const std::string& text) { narrator_.done(text); }
void DataNarrator::step_failed(const std::string& text) { narrator_.failure(text); }
void DataNarrator::step_skipped(const std::string& text) { narrator_.warning(text); }

// The dots are appended here, so the caller passes the step's name without them.
void DataNarrator::step_started(const std::string& what) {
  narrator_.line("");
  narrator_.line(what + "...");
}

void DataNarrator::unfinished(const std::string& problem) {
  narrator_.line("");
  narrator_.failure("数据处理未完成: " + problem);
}

void DataNarrator::run_failed(const std::string& why) {
  narrator_.line("");
  narrator_.failure("流水线执行失败: " + why);
}

// ---------------------------------------------------------------------------
// The document

void DataNarrator::document_loaded(const std::string& well_name) { narrator_.progress("井数据加载成功: " + well_name); }
// A load problem is told as a warning; the failure level is left to the messages about the step or
// run that ends because of it.
void DataNarrator::document_unreadable(const std::string& why) { narrator_.warning("井数据加载失败: " + why); }
void DataNarrator::survey_read(std::size_t stations) {
  narrator_.progress("测斜数据: " + std::to_string(stations) + " 个测点");
}

void DataNarrator::survey_only_straight() {
  narrator_.progress("仅有测斜数据（无 wellType 和 deviationData），井眼轨迹参数按直井处理");
}

void DataNarrator::straight_normalising() { narrator_.progress("检测到直井类型，开始标准化处理..."); }
void DataNarrator::straight_normalised() { narrator_.progress("直井数据标准化处理完成"); }

void DataNarrator::document_already_normal(const std::string& document) {
  narrator_.progress("文档已是标准化数据，无需改写: " + document);
}

void DataNarrator::backup_made(const std::string& backup) { narrator_.progress("已创建备份文件: " + backup); }
void DataNarrator::normalised_saved(const std::string& document) {
  narrator_.progress("标准化后的数据已保存到: " + document);
}
void DataNarrator::normalised_not_saved(const std::string& why) { narrator_.warning("保存标准化数据失败: " + why); }

// ---------------------------------------------------------------------------
// The report

void DataNarrator::report_due(bool detailed, bool key_set) {
  // The detailed case returns early, so key_set matters only for the concise report.
  if (detailed) {
    narrator_.progress("检测到详细报告生成条件，将生成详细Markdown报告");
    return;
  }
  // The key is an access code: only whether it is there is said.
  narrator_.progress(std::string("检测到简洁报告生成条件，将生成简洁Markdown报告 (Key: ") +
                     (key_set ? "已设置" : "缺失") + ")");
}

// Missing trajectory parameters are a warning because something expected is absent, while a
// straight well skips the same calculation as ordinary progress.
void DataNarrator::coordinates_without_parameters() { narrator_.warning("缺少必要的井眼轨迹参数，跳过坐标计算"); }
void DataNarrator::coordinates_of_straight_well() { narrator_.progress("直井模式：跳过坐标计算"); }
void DataNarrator::coordinates_added() { narrator_.progress("坐标计算完成并添加到报告中"); }
void DataNarrator::coordinates_failed(const std::string& why) { narrator_.warning("坐标计算失败: " + why); }

void DataNarrator::report_saved(bool detailed) {
  // The std::string wrapper is needed: without it the choice and the literal after it would be two
  // character arrays, which + cannot join.
  narrator_.progress(std::string(detailed ? "详细" : "简洁") + "Markdown报告已保存: " + schema::kReport);
}

void DataNarrator::report_not_saved(const std::string& why) { narrator_.failure("保存报告失败: " + why); }

// ---------------------------------------------------------------------------
// The design check

void DataNarrator::design_check_withheld() {
  narrator_.note("设计校核未进行: 数据处理未完成，不对不完整的井身方案做校核");
}

// One line per finding, then how many.
void DataNarrator::findings(const std::vector<design_check_file::Row>& rows) {
  using design_check_file::Severity;
  // Findings are numbered from 1 in the order of rows, so the caller's sorting is what the reader
  // sees.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // A finding without a depth leaves this empty, and the brackets then hold the severity alone;
    // the test also guards the dereference.
    const std::string depth = r.depth_m ? "，" + design_check::shown_number(*r.depth_m) + "m" : "";
    const std::string text = "设计校核 " + std::to_string(i + 1) + "（" + design_check_file::severity_text(r.severity) +
                             depth + "）: " + r.sentence;
    // Errors and warnings share the warning level here, so only the severity word inside the text
    // tells them apart.
    if (r.severity == Severity::Hint)
      narrator_.note(text);
    else
      narrator_.warning(text);
  }
  // With no findings the summary of zeros is skipped, and the findings file is not mentioned.
  if (rows.empty()) {
    narrator_.progress("设计校核: 未发现问题");
    return;
  }
  // The severity's numeric value is the index, and the summary reads slot 0 as errors, 1 as
  // warnings and 2 as hints. Rows with values 0, 2, 2 give {1, 0, 2} and a total of 3. A new or
  // reordered Severity value must be matched here, or the count lands in the wrong slot or outside
  // the array.
  int counts[3] = {0, 0, 0};
  for (const auto& r : rows) ++counts[static_cast<int>(r.severity)];
  narrator_.progress("设计校核: 发现 " + std::to_string(rows.size()) + " 个问题（错误 " + std::to_string(counts[0]) +
                     "，警告 " + std::to_string(counts[1]) + "，提示 " + std::to_string(counts[2]) + "），已写入 " +
                     design_check_file::kFile);
}

// ---------------------------------------------------------------------------
// The extractors

void DataNarrator::extract_started(const std::string& subject, const std::string& document) {
  narrator_.line("【第一步】提取原始" + subject + "数据: " + document);
}

void DataNarrator::extract_from_normalised(const std::string& subject) {
  narrator_.line("【第一步】提取原始" + subject + "数据: 使用标准化后的数据");
  narrator_.progress("数据已提供");
}

// The stage parsed the document once; the step reads it from there.
void DataNarrator::document_data_loaded() { narrator_.progress("JSON数据加载成功"); }

void DataNarrator::step_one_done() {
  narrator_.progress("第一步完成！");
  narrator_.line("");
}

void DataNarrator::map_started(const std::string& subject, const char* raw_file, const char* mapped_file) {
  narrator_.line("【第二步】映射" + subject + "数据: " + raw_file + " -> " + mapped_file);
}

void DataNarrator::step_two_done() {
  narrator_.progress("第二步完成！");
  narrator_.line("");
}

void DataNarrator::extractor_step_failed(const char* step_word, const std::string& why) {
  narrator_.failure(std::string(step_word) + "失败: " + why);
}

void DataNarrator::list_found(std::size_t entries, const std::string& noun) {
  narrator_.progress("提取到 " + std::to_string(entries) + " 个" + noun);
}

void DataNarrator::deviation_extracted() { narrator_.progress("井斜数据提取成功"); }

// The unit carries the Chinese measure word as well as the noun, since it follows the bare number
// directly.
void DataNarrator::raw_exported(const std::string& subject, const char* file, std::size_t rows,
                                const std::string& unit) {
  narrator_.progress("原始" + subject + "数据已导出到 " + file);
  narrator_.line("  总共导出 " + std::to_string(rows) + " " + unit);
}

void DataNarrator::reading_raw(const char* file) {
  narrator_.line("");
  narrator_.line(std::string("开始从 ") + file + " 读取原始数据...");
}

void DataNarrator::raw_read(std::size_t rows, const std::string& unit) {
  narrator_.progress("读取到 " + std::to_string(rows) + " " + unit);
}

void DataNarrator::mapping_depths() { narrator_.line("计算映射深度..."); }
void DataNarrator::mapping_layer_depths() { narrator_.line("计算映射顶部和底部深度..."); }
void DataNarrator::depths_mapped() { narrator_.progress("映射深度计算完成"); }

void DataNarrator::mapped_exported(const std::string& subject, const char* file, std::size_t rows,
                                   const std::string& unit) {
  narrator_.progress("映射后的" + subject + "数据已导出到 " + file);
  narrator_.line("  总共导出 " + std::to_string(rows) + " " + unit);
}

// Reuses the general export message with the layer wording, then adds the thickness total, so 5
// layers read as "5 个地层".
void DataNarrator::strata_mapped_exported(const char* file, std::size_t layers, double total_cm) {
  narrator_.line("");
  mapped_exported("地层", file, layers, "个地层");
  narrator_.line("  实际映射厚度总计: " + fixed(total_cm, 4) + "cm");
}

// ---------------------------------------------------------------------------
// The stratigraphy column

void DataNarrator::thickness_totals(const std::string& actual_m, double mapped_cm) {
  // The actual total arrives as text, so its number format is the caller's; only the mapped total
  // is formatted here.
  narrator_.line("总实际厚度: " + actual_m + "m");
  narrator_.line("总映射厚度: " + real_form(mapped_cm) + "cm");
}

void DataNarrator::thickness_shared() { narrator_.line("初始映射厚度分配完成"); }

void DataNarrator::layer_raised(const std::string& name, double from_cm, const std::string& min_cm) {
  narrator_.line("  调整地层 '" + name + "': " + fixed(from_cm, 4) + "cm -> " + min_cm + "cm");
}

// A count of zero gets its own sentence, saying that all layers already exceed the minimum.
void DataNarrator::layers_raised(int layers, const std::string& min_cm) {
  if (layers > 0)
    narrator_.progress("共调整了 " + std::to_string(layers) + " 个地层的映射厚度到最小值 " + min_cm + "cm");
  else
    narrator_.progress("所有地层映射厚度均大于最小值");
}

// ---------------------------------------------------------------------------
// The deviation's mapping

void DataNarrator::fallback(Fallback rule, const std::vector<std::string>& values) {
  tell_fallback(narrator_, rule, values);
}

void DataNarrator::direct_mapping_started() { narrator_.line("第一步：直接映射原始数据..."); }

void DataNarrator::parameter_mapped(const char* parameter, double metres, double cm) {
  narrator_.progress(std::string(parameter) + "直接映射: " + real_form(metres) + "m → " + fixed(cm, 4) + "cm", "  ");
}

void DataNarrator::geometry_started() {
  narrator_.line("");
  narrator_.line("第二步：使用直接映射值进行几何关系计算...");
}

// The formula comes from an arc starting at K: Av - K = R·sinθ and A - K = R·θ, with R eliminated.
// θ is in radians. For θ = 1.5708, sinθ = 1, A = 6.7124 and Av = 5, K = (6.7124 - 7.854) / (1 -
// 1.5708) = 2. The difference sinθ - θ shrinks quickly at small angles, which is why both are
// shown with six decimals.
void DataNarrator::kickoff_derived(double k, double a, double av, double sin_t, double theta) {
  narrator_.progress("通过几何关系计算造斜点映射值: " + fixed(k, 4) + "cm", "  ");
  narrator_.line("    K = (A·sinθ - Av·θ) / (sinθ - θ) = (" + fixed(a, 4) + "×" + fixed(sin_t, 6) + " - " +
                 fixed(av, 4) + "×" + fixed(theta, 6) + ") / (" + fixed(sin_t, 6) + " - " + fixed(theta, 6) + ")");
}

// The same arc solved for its length: Av = 5, K = 2 and sinθ = 1 give R = 3, then A = 3×1.5708 + 2
// = 6.7124.
void DataNarrator::point_a_derived(double a, double r, double theta, double k) {
  narrator_.progress("通过几何关系计算目标点A映射值: " + fixed(a, 4) + "cm", "  ");
  narrator_.line("    R = (Av - K) / sinθ = " + fixed(r, 4) + "cm");
  narrator_.line("    A = R·θ + K = " + fixed(r, 4) + "×" + fixed(theta, 6) + " + " + fixed(k, 4));
}

// The reverse of point_a_derived: R comes from the arc length instead of the depth, so A = 6.7124,
// K = 2 and θ = 1.5708 give R = 3 and Av = 5.
void DataNarrator::vertical_a_derived(double av, double r, double sin_t, double k) {
  narrator_.progress("通过几何关系计算A点垂深映射值: " + fixed(av, 4) + "cm", "  ");
  narrator_.line("    R = (A - K) / θ = " + fixed(r, 4) + "cm");
  narrator_.line("    Av = R·sinθ + K = " + fixed(r, 4) + "×" + fixed(sin_t, 6) + " + " + fixed(k, 4));
}

void DataNarrator::ab_derived(double ab_cm) {
  narrator_.progress("计算AB点距离映射值: " + fixed(ab_cm, 4) + "cm", "  ");
}

void DataNarrator::geometry_done() {
  narrator_.line("");
  depths_mapped();
}

// The ratio is drawing centimetres per metre, for example 1000 m * 0.005 = 5 cm; being small, it
// gets six decimals where lengths get four.
void DataNarrator::ab_scaled(double ab_m, double ratio, double scaled_cm) {
  narrator_.progress(
      "AB距离按比例映射: " + real_form(ab_m) + "m * " + fixed(ratio, 6) + " = " + fixed(scaled_cm, 4) + "cm", "  ");
}

}  // namespace well

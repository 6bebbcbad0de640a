/*
 * Turns the events of a batch run into Chinese console text and passes it to a Narrator. Methods
 * assemble their message from the arguments alone and choose how it is shown: as a failure, a
 * warning, progress, a plain line or a bar redrawn in place. The only state is the reference to
 * that Narrator, so counts, timings and whether a bar is on screen are the caller's to track. When
 * a bar is in use, bar_done(true) has to end its line before ordinary lines follow.
 */
#include "batch_narrator.h"

#include "numfmt.h"

namespace well::batch {

void BatchNarrator::started() {
  narrator_.line("井身结构图批量处理");
  narrator_.line(std::string(50, '='));
}

void BatchNarrator::input_inside_output(const std::string& input, const std::string& out_dir) {
  narrator_.failure("输入 " + input + " 在输出目录 " + out_dir +
                    " 之内（或就是输出目录），批量处理会在那里写入和替换文件；请另选 --out");
}

void BatchNarrator::output_not_made(const std::string& out_dir, const std::string& why) {
  narrator_.failure("无法创建输出目录 " + out_dir + ": " + why);
}

void BatchNarrator::output_locked(const std::string& out_dir, const char* lock_file) {
  narrator_.failure("输出目录 " + out_dir + " 正由另一个批量处理使用（" + lock_file +
                    " 已被锁定）；请等它结束后再运行，或另选 --out");
}

void BatchNarrator::foreign_report(const std::string& out_dir, const std::string& file) {
  narrator_.failure("输出目录 " + out_dir + " 中已有不是批量处理生成的 " + file +
                    "，未覆盖；请另选 --out，或使用 --force 覆盖");
}

void BatchNarrator::folder_without_documents(const std::string& input) {
  narrator_.warning("目录 " + input + " 中没有 *.json 井数据文档");
}

void BatchNarrator::input_not_found(const std::string& input) { narrator_.warning("找不到输入: " + input); }

// Names both documents, because the folder alone would not show which other document the name
// clashed with.
void BatchNarrator::same_name(const std::string& document, const std::string& first, const std::string& folder) {
  narrator_.warning("文档 " + document + " 与 " + first + " 同名，输出到 " + folder + "/");
}

void BatchNarrator::unusable_name(const std::string& document, const std::string& folder) {
  narrator_.warning("文档 " + document + " 的文件名不能直接用作目录名，输出到 " + folder + "/");
}

void BatchNarrator::no_documents() { narrator_.failure("没有找到要处理的井数据文档"); }

void BatchNarrator::queued(std::size_t documents, std::size_t to_run, std::size_t at_once) {
  narrator_.line("共 " + std::to_string(documents) + " 个文档，" + std::to_string(to_run) + " 个待处理，同时处理 " +
                 std::to_string(at_once) + " 个");
}

void BatchNarrator::run_again(const std::string& document, const std::string& reason) {
  narrator_.warning(document + ": " + reason);
}

// A skipped document is reported as a warning, whereas failed_before_run() reports through
// failure().
void BatchNarrator::skipped(const std::string& document, const std::string& message) {
  narrator_.warning("跳过 " + document + ": " + message);
}

void BatchNarrator::failed_before_run(const std::string& document, const std::string& message) {
  narrator_.failure(document + ": " + message);
}

void BatchNarrator::kept(const std::string& document, const std::string& status, const std::string& folder) {
  narrator_.progress("沿用之前的结果 " + document + ": " + status + " -> " + folder + "/");
}

void BatchNarrator::output_not_written(const std::string& out_dir, const std::string& why) {
  narrator_.failure("无法写入输出目录 " + out_dir + ": " + why);
}

void BatchNarrator::well_finished(std::size_t done, std::size_t total, const char* status, const std::string& well,
                                  const std::string& failure, double seconds, const std::string& folder) {
  // For done 3, total 12 and an empty failure the line reads "[3/12] status well seconds秒 ->
  // folder/"; with a failure, ": step: message" follows the well's name.
  narrator_.line("[" + std::to_string(done) + "/" + std::to_string(total) + "] " + status + " " + well +
                 (failure.empty() ? "" : ": " + failure) + " " + fixed(seconds, 2) + "秒 -> " + folder + "/");
  // Flushed per well, so the line is visible while other wells are still running.
  narrator_.flush();
}

// Back to the line's start and clear it: the bar stood there.
void BatchNarrator::well_failed_above_bar(const std::string& well, const std::string& step,
                                          const std::string& message) {
  // The erase sequence is passed apart from the message, as the second argument. Nothing here
  // draws the bar again; it returns with the next bar() call.
  narrator_.failure(well + ": " + step + ": " + message, "\r\033[K");
}

// Back to the line's start and clear it: the new text may be shorter.
void BatchNarrator::bar(const std::string& filled, std::size_t done, std::size_t total, std::size_t failed,
                        const std::string& elapsed, const std::string& remaining) {
  // The estimate is left out together with its label when `remaining` is empty, so no dangling
  // label is shown.
  narrator_.draw("\r\033[K[" + filled + "] " + std::to_string(done) + "/" + std::to_string(total) + " 失败 " +
                 std::to_string(failed) + " 已用 " + elapsed + (remaining.empty() ? "" : " 剩余约 " + remaining));
}

void BatchNarrator::bar_done(bool live) {
  // The bar is drawn without a line break of its own, so an empty line moves the console past it.
  // Without a live bar there is nothing to end, and only the flush is needed.
  if (live) narrator_.line("");
  narrator_.flush();
}

void BatchNarrator::interrupted() { narrator_.line("用户中断：已停止处理其余的井，运行中的井已完成"); }

void BatchNarrator::totals(std::size_t wells, int succeeded, int failed, int skipped, int not_run) {
  // A blank line sets the totals apart from the lines of the wells.
  narrator_.line("");
  narrator_.line("批量处理结束: 共 " + std::to_string(wells) + " 口井，成功 " + std::to_string(succeeded) + "，失败 " +
                 std::to_string(failed) + "，跳过 " + std::to_string(skipped) + "，未处理 " + std::to_string(not_run));
}

void BatchNarrator::report_written(const char* what, const std::string& path) {
  // `what` is a plain C string, so it becomes a std::string first; two C strings cannot be joined
  // with +.
  narrator_.line(std::string(what) + ": " + path);
}

void BatchNarrator::report_not_written(const char* what, const char* file, const std::string& why) {
  narrator_.failure(std::string("无法写入") + what + " " + file + ": " + why);
}

}  // namespace well::batch

// What the data stage tells the user, as named events: the run, the
// straight-well normalisation, the extractors' two steps, the stratigraphy's
// thickness shares, the deviation's mapping, the design check's findings and
// the report. Every text of the stage's console lines is here; the stage
// and its extractors only say which event happened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "design_check_file.h"
#include "fallbacks.h"
#include "json_io.h"
#include "narrator.h"
#include "well_type.h"

namespace well {

class DataNarrator {
 public:
  explicit DataNarrator(Narrator& narrator) : narrator_(narrator) {}
  // The run's narrator, for the shared rules that tell through it.
  Narrator& narrator() const { return narrator_; }

  // The run: a heading or plain line, each step's outcome, how the stage ended.
  void plain(const std::string& text);
  void step_succeeded(const std::string& text);
  void step_failed(const std::string& text);
  void step_skipped(const std::string& text);
  void step_started(const std::string& what);
  void unfinished(const std::string& problem);
  void run_failed(const std::string& why);

  // The document: read or not, normalised as a straight well, written back.
  void document_loaded(const std::string& well_name);
  void document_unreadable(const std::string& why);
  void survey_read(std::size_t stations);
  void survey_only_straight();
  void straight_normalising();
  void straight_normalised();
  void document_already_normal(const std::string& document);
  void backup_made(const std::string& backup);
  void normalised_saved(const std::string& document);
  void normalised_not_saved(const std::string& why);

  // The report and its trajectory coordinates.
  void report_due(bool detailed, bool key_set);
  void coordinates_without_parameters();
  void coordinates_of_straight_well();
  void coordinates_added();
  void coordinates_failed(const std::string& why);
  void report_saved(bool detailed);
  void report_not_saved(const std::string& why);

  // The design check.
  void design_check_withheld();
  void findings(const std::vector<design_check_file::Row>& rows);

  // An extractor's two steps. `subject` is what the data is called ("地层"),
  // `unit` what its rows are ("个地层").
  void extract_started(const std::string& subject, const std::string& document);
  void extract_from_normalised(const std::string& subject);
  void document_data_loaded();
  void step_one_done();
  void map_started(const std::string& subject, const char* raw_file, const char* mapped_file);
  void step_two_done();
  void extractor_step_failed(const char* step_word, const std::string& why);
  void list_found(std::size_t entries, const std::string& noun);
  void deviation_extracted();
  void raw_exported(const std::string& subject, const char* file, std::size_t rows, const std::string& unit);
  void reading_raw(const char* file);
  void raw_read(std::size_t rows, const std::string& unit);
  void mapping_depths();
  void mapping_layer_depths();
  void depths_mapped();
  void mapped_exported(const std::string& subject, const char* file, std::size_t rows, const std::string& unit);
  void strata_mapped_exported(const char* file, std::size_t layers, double total_cm);

  // The stratigraphy column's thickness shares.
  void thickness_totals(const std::string& actual_m, double mapped_cm);
  void thickness_shared();
  void layer_raised(const std::string& name, double from_cm, const std::string& min_cm);
  void layers_raised(int layers, const std::string& min_cm);

  // A value the document leaves out, supplied by its fallback rule.
  void fallback(Fallback rule, const std::vector<std::string>& values = {});

  // The deviation's mapping: direct mapping, build-arc relations.
  void direct_mapping_started();
  void parameter_mapped(const char* parameter, double metres, double cm);
  void geometry_started();
  void kickoff_derived(double k, double a, double av, double sin_t, double theta);
  void point_a_derived(double a, double r, double theta, double k);
  void vertical_a_derived(double av, double r, double sin_t, double k);
  void ab_derived(double ab_cm);
  void geometry_done();
  void ab_scaled(double ab_m, double ratio, double scaled_cm);

 private:
  Narrator& narrator_;
};

}  // namespace well

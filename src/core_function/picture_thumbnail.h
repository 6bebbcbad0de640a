// The thumbnail of a picture a stage writes, when the settings ask for one:
// filled from the picture's rows as they are encoded, so the picture is
// never read back, and written beside it once the picture is saved.
#pragma once

#include <filesystem>
#include <optional>

#include "narrator.h"
#include "png_io.h"
#include "stage.h"

namespace well {

class PictureThumbnail {
 public:
  // name: the thumbnail's file in the context's folder.
  PictureThumbnail(const StageContext& context, const char* name);

  // What the picture's writer fills; null when no thumbnail is asked for.
  Thumbnail* filler() { return thumbnail_ ? &*thumbnail_ : nullptr; }
  // Writes the thumbnail once its picture is saved; a thumbnail that cannot
  // be written is a warning, the picture stands.
  void write(Narrator& narrator) const;

 private:
  std::filesystem::path path_;
  Durability durability_;
  std::optional<Thumbnail> thumbnail_;
};

}  // namespace well

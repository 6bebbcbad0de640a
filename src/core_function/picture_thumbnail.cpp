/*
 * Prepares a thumbnail when the settings give a width above 0 and later saves it as PNG. Without
 * one, write does nothing.
 */
#include "picture_thumbnail.h"

#include <exception>
#include <string>

namespace well {

PictureThumbnail::PictureThumbnail(const StageContext& context, const char* name)
    : path_(context.file(name)), durability_(context.settings.durability) {
  if (context.settings.thumbnail_width > 0) thumbnail_.emplace(context.settings.thumbnail_width);
}

void PictureThumbnail::write(Narrator& narrator) const {
  if (!thumbnail_) return;
  try {
    write_png(os::to_utf8(path_), thumbnail_->image(), 300, nullptr, durability_);
  } catch (const std::exception& e) {
    // The exception stops here, so the stage goes on without the thumbnail.
    narrator.warning("无法生成缩略图 " + os::to_utf8(path_.filename()) + ": " + e.what());
  }
}

}  // namespace well

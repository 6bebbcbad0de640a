/*
 * Words a layer's label from its number: 3 gives "第3层".
 */
#include "schema.h"

namespace well::schema::location {

std::string layer_prefix(int layer) { return "第" + std::to_string(layer) + "层"; }

}  // namespace well::schema::location

#pragma once

// The JSON record layer: parsing with positioned errors, typed readers, record descriptions
// and the one-pass writer.

#include "json/enumeration.h"
#include "json/errors.h"
#include "json/number_format.h"
#include "json/read.h"
#include "json/record.h"
#include "json/tagged.h"
#include "json/write.h"
#include "json/tree_writer.h"
#include "json/writer.h"

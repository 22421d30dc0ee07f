// The FLI writer in one include: records, chunk builders and picture encoders, FLI and FLC.
#pragma once

#include "tools/fli_writer/chunk_builders.h"
#include "tools/fli_writer/flc_records.h"
#include "tools/fli_writer/fli_records.h"
#include "tools/fli_writer/picture_encoders.h"

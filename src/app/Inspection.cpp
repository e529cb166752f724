// SPDX-License-Identifier: MIT
// Reads one file with each reader on its own.
#include "app/Inspection.h"

namespace mirelvo {

Inspector::Inspector() : disco_(SistemaReal()), lookup_(*disco_) {}

void Inspector::Inspect(const std::string& FileName) {
    id3v1Read_ = id3v1_.ReadFromFile(FileName);
    id3v2Read_ = id3v2_.ReadFromFile(FileName);
    mpegRead_ = mpeg_.ReadFromFile(FileName);
    lookup_.EsvaziaCampos();
    lookup_.CarregaTAG(FileName);
}

} // namespace mirelvo

/*
 * Keeps the one refusal reason refuseSaving sets and savingRefused reads.
 */
#include "actions/save_folder.h"

namespace {
std::string refusal;
}  // namespace

void refuseSaving(const std::string& reason) { refusal = reason; }

const std::string& savingRefused() { return refusal; }

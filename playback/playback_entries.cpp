/*
 * Runs both entries through one template that differs only in the player type, and refuses an
 * unfit machine before the frame buffer is taken.
 */
#include "playback/playback_entries.h"

#include <utility>

#include "playback/fli_player.h"
#include "playback/machine_checks.h"
#include "playback/play_session.h"

namespace playback {
namespace {

template <typename Player>
void PlayWith(std::string file_name) {
  file_name = BoundedFileName(std::move(file_name));
  if (!IsCpu286OrLater()) return;
  if (!IsVgaPresent()) return;
  Player local;
  // A failed Init has taken no buffer, so no Done is owed.
  if (!local.Init()) return;
  Player& player = local;  // the calls go through the type's virtual operations
  player.Play(file_name);
  player.Done();
}

}  // namespace

void PlayFliOnce(std::string file_name) { PlayWith<FliPlayer>(std::move(file_name)); }

void PlayFliContinuous(std::string file_name) { PlayWith<FliLoopPlayer>(std::move(file_name)); }

}  // namespace playback

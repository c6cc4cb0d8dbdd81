// The game's entries in the start-up list, registered after the engine's, and
// the program's own start-up and shut-down around the loop.
#pragma once

void RegisterGameStartup();
// Start-up after the list has run: the services, the preferences and scores,
// the audio timer, OpenAL, the display, the resources and the sound field.
void StartKestrova();
// Marks the end of a phase of the start (an entry of the list, a step of
// StartKestrova, the logo screen); a shutdown signal that came before it ends
// the program here, through ShutDownKestrova.
void EndStartupPhase(const char* name);
// Saves the preferences (once they have been read: before that the player's
// file stays as it is), closes the displays and ends the process with 0.
[[noreturn]] void ShutDownKestrova();

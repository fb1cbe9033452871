// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The speaker and the millisecond delay: a PC speaker's square wave played
// through the sound device, timed in samples and in real time.
#pragma once

#include <cstdint>

namespace console {

// From 19 Hz up, sounds the PC timer's square wave for the frequency until the
// next tone_on or tone_off; a sounding tone changes pitch without a break.
// 18 Hz or less changes nothing. Returns at once. The first tone opens the
// sound device; without one the speaker stays silent and keeps its timing.
void tone_on(std::uint16_t frequency_hz);

// Silences the speaker: nothing more is played, and what was queued plays out
// before this returns.
void tone_off();

// Plays exactly `ms` milliseconds of the current tone (silence when off) and
// waits until that much real time has passed since the last deadline, so a
// run of delays does not drift. 0 returns at once.
void delay_ms(std::uint16_t ms);

}  // namespace console

// The program's short sound cues. They are synthesised tones: in the desktop window the host
// renders and plays them through the desktop's event sounds (the web view's media stack can stall
// its process); in a browser Web Audio plays them. Every failure is ignored: a cue is never worth
// an error.

import { invoke, isDesktopHost, type Tone } from "./index";

export type SoundCue = "send" | "receive" | "reminder";

const ATTACK = 0.01;

export const CUES: Readonly<Record<SoundCue, readonly Tone[]>> = {
  send: [
    { wave: "sine", from: 440, to: 880, duration: 0.18, peak: 0.16 },
    { wave: "triangle", from: 660, to: 1320, start: 0.06, duration: 0.14, peak: 0.1 },
  ],
  receive: [
    { wave: "sine", from: 988, duration: 0.22, peak: 0.16 },
    { wave: "sine", from: 784, start: 0.14, duration: 0.3, peak: 0.14 },
  ],
  reminder: [0, 0.16, 0.32].map((start, i) => ({
    wave: "triangle" as const,
    from: 880,
    start,
    duration: i === 2 ? 0.14 : 0.1,
    peak: 0.14,
  })),
};

/** The same cue is not repeated within this time. */
export const REPEAT_GAP_MS = 250;

const lastPlayed = new Map<SoundCue, number>();
let context: AudioContext | null = null;

async function playInBrowser(tones: readonly Tone[]): Promise<void> {
  context ??= new AudioContext();
  const audio = context;
  if (audio.state === "suspended") await audio.resume();
  const begin = audio.currentTime;
  for (const tone of tones) {
    const start = begin + (tone.start ?? 0);
    const end = start + Math.max(tone.duration, 0.04);
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = tone.wave;
    oscillator.frequency.setValueAtTime(tone.from, start);
    if (tone.to !== undefined) oscillator.frequency.exponentialRampToValueAtTime(tone.to, end);
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(tone.peak, start + (tone.attack ?? ATTACK));
    gain.gain.exponentialRampToValueAtTime(0.001, end);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(end + 0.02);
  }
}

/** Plays a cue; `now` for tests. Resolves when it was handed on, never rejects. */
export async function playCue(cue: SoundCue, now = Date.now()): Promise<void> {
  const last = lastPlayed.get(cue);
  if (last !== undefined && now - last < REPEAT_GAP_MS) return;
  lastPlayed.set(cue, now);
  const tones = CUES[cue].map((tone) => ({ attack: ATTACK, ...tone }));
  try {
    if (isDesktopHost()) await invoke("play_sound", { tones });
    else await playInBrowser(tones);
  } catch (error) {
    console.info("[tarvel] geluid niet afgespeeld", error);
  }
}

/** For tests: forget the last plays and the audio output. */
export function resetSoundsForTest(): void {
  lastPlayed.clear();
  context = null;
}

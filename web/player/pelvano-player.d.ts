// Declarations for pelvano-player: the <pelvano-player> element and its API.

/** The facts `pelvano --info --json` gives about the file, with the same keys. */
export interface PelvanoAnimationInfo {
  file: string;
  format: "FLI" | "FLC";
  width: number;
  height: number;
  frames: number;
  speed_jiffies?: number;
  speed_ms?: number;
  frame_time_ms: number;
  length_ms: number;
  ring_frame: boolean;
  cut_short_in_frame: number | null;
  broken_record_in_frame?: number;
  palette_changes: number;
  chunks: Record<string, number>;
  created?: string;
  creator?: string;
  updated?: string;
  updater?: string;
  aspect?: string;
}

export interface PelvanoPlayerOptions {
  loop?: boolean;
  autoplay?: boolean;
  controls?: boolean;
  /** "auto" (the frame with the most colours), "none" (the start frame) or an image URL. */
  poster?: string;
  speed?: number;
  startFrame?: number;
}

export type PelvanoSource = string | URL | File | Blob | ArrayBuffer | ArrayBufferView;

/** Why a file could not be played, in the command line's own words. */
export class PelvanoPlayerError extends Error {
  readonly name: "PelvanoPlayerError";
}

export interface PelvanoPlayerEventMap extends HTMLElementEventMap {
  loadedmetadata: Event;
  play: Event;
  pause: Event;
  timeupdate: Event;
  framechange: Event;
  seeked: Event;
  ended: Event;
  error: ErrorEvent;
}

export class PelvanoPlayer extends HTMLElement {
  /** A player for `src` appended to `container`. */
  static create(src: PelvanoSource, container?: Element | null,
                options?: PelvanoPlayerOptions): PelvanoPlayer;
  /** Players' instances alive on the page now. */
  static readonly liveInstances: number;

  /** A URL; setting a File, Blob, ArrayBuffer or typed array loads it as load(data) does. */
  src: string;
  loop: boolean;
  autoplay: boolean;
  controls: boolean;
  poster: string;
  startFrame: number;
  playbackRate: number;
  /** Seconds from frame 1 at the file's speed; setting it seeks. */
  currentTime: number;
  /** 1 to frameCount; setting it shows that frame exactly. */
  currentFrame: number;
  readonly paused: boolean;
  readonly ended: boolean;
  readonly duration: number;
  readonly frameCount: number;
  /** The animation's picture size in pixels. */
  readonly width: number;
  readonly height: number;
  readonly info: PelvanoAnimationInfo | null;
  readonly error: PelvanoPlayerError | null;

  play(): Promise<void>;
  pause(): void;
  load(data?: PelvanoSource): Promise<void>;
  /** Frees the player's instance and takes it off the page. */
  dispose(): void;

  addEventListener<K extends keyof PelvanoPlayerEventMap>(
      type: K, listener: (this: PelvanoPlayer, ev: PelvanoPlayerEventMap[K]) => unknown,
      options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
                   options?: boolean | AddEventListenerOptions): void;
}

/** The control bar the element shows with `controls` (and pelvano's page shows too). */
export class PelvanoControlBar {
  constructor(host: HTMLElement, surface: HTMLElement, actions: {
    togglePlay(): void; step(delta: number): void; seek(frame: number): void;
    slower(): void; fileSpeed(): void; faster(): void; toggleLoop(): void;
    toggleFullScreen(): void; end?(): void;
  }, options?: { hideAfterMs?: number });
  update(state: { frame: number; frames: number; time: number; duration: number;
                  paused: boolean; loop: boolean; rate: number }): void;
  show(hideLater?: boolean): void;
  remove(): void;
}

export default PelvanoPlayer;

declare global {
  interface HTMLElementTagNameMap {
    "pelvano-player": PelvanoPlayer;
  }
}

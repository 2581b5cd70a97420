// The captcha's token holder (one per page) and the loader of the widget's script, which is
// loaded once in explicit-render mode and loaded again after a failed attempt.
import { captcha as texts } from "./strings";

export const captchaWaitMs = 60_000;

interface Waiter {
  resolve: (token: string) => void;
  reject: (error: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}

export class TokenHolder {
  private active = false;
  private token = "";
  private waiters: Waiter[] = [];
  private resetWidget: (() => void) | null = null;
  private watchers = new Set<() => void>();
  private notLoaded = false;

  get ready(): boolean {
    return !this.active || this.token !== "";
  }

  /** Notified when `ready` may have changed. */
  watch(watcher: () => void): () => void {
    this.watchers.add(watcher);
    return () => void this.watchers.delete(watcher);
  }

  private changed() {
    for (const watcher of this.watchers) watcher();
  }

  mount(resetWidget: () => void): void {
    this.active = true;
    this.notLoaded = false;
    this.token = "";
    this.resetWidget = resetWidget;
    this.changed();
  }

  /** The widget is gone: nobody may wait for it any more. */
  unmount(): void {
    this.active = false;
    this.token = "";
    this.resetWidget = null;
    for (const waiter of this.waiters.splice(0)) {
      clearTimeout(waiter.timer);
      waiter.resolve("");
    }
    this.changed();
  }

  solved(token: string): void {
    const waiter = this.waiters.shift();
    if (waiter) {
      clearTimeout(waiter.timer);
      this.resetWidget?.();
      waiter.resolve(token);
    } else {
      this.token = token;
    }
    this.changed();
  }

  /** The script did not load: calls fail until a widget loads again. */
  loadFailed(): void {
    this.notLoaded = true;
    this.changed();
  }

  /** Expiry, time-out or an error of the widget. */
  drop(): void {
    this.token = "";
    this.changed();
  }

  /** A token for one call: none when no widget shows, else the held one, else the next solved one. */
  take(): Promise<string> {
    if (!this.active) return Promise.resolve("");
    if (this.notLoaded) return Promise.reject(new Error(texts.notLoaded));
    if (this.token !== "") {
      const token = this.token;
      this.token = "";
      this.resetWidget?.();
      this.changed();
      return Promise.resolve(token);
    }
    return new Promise((resolve, reject) => {
      const waiter: Waiter = {
        resolve,
        reject,
        timer: setTimeout(() => {
          this.waiters = this.waiters.filter((w) => w !== waiter);
          reject(new Error(texts.timeout));
        }, captchaWaitMs),
      };
      this.waiters.push(waiter);
    });
  }
}

export const captchaHolder = new TokenHolder();

export interface TurnstileApi {
  render(element: HTMLElement, options: Record<string, unknown>): string;
  reset(id?: string): void;
  remove(id?: string): void;
}

declare global {
  interface Window {
    turnstile?: TurnstileApi;
  }
}

let loading: Promise<TurnstileApi> | null = null;

export function loadTurnstile(src: string): Promise<TurnstileApi> {
  if (window.turnstile) return Promise.resolve(window.turnstile);
  loading ??= new Promise<TurnstileApi>((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.async = true;
    script.onload = () => (window.turnstile ? resolve(window.turnstile) : reject(new Error(texts.notLoaded)));
    script.onerror = () => {
      script.remove();
      reject(new Error(texts.notLoaded));
    };
    document.head.appendChild(script);
  }).catch((error: Error) => {
    loading = null;
    throw error;
  });
  return loading;
}

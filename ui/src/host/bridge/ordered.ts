// Ordered delivery of one channel's messages: the host numbers them from 0; any that arrive early
// wait for those before them, and after the end mark (the number sent) the channel is released.
export class OrderedDelivery<T> {
  private next = 0;
  private readonly held = new Map<number, T>();
  private readonly skipped = new Set<number>();
  private endCount: number | null = null;
  private done = false;

  constructor(
    private readonly deliver: (message: T) => void,
    private readonly release: () => void,
  ) {}

  get released(): boolean {
    return this.done;
  }

  message(index: number, value: T): void {
    if (this.done || index < this.next || this.held.has(index)) return;
    this.held.set(index, value);
    this.drain();
  }

  // Message `index` will never come (it could not be read): what follows it is not held back.
  skip(index: number): void {
    if (this.done || index < this.next) return;
    this.skipped.add(index);
    this.drain();
  }

  end(count: number): void {
    if (this.done) return;
    this.endCount = count;
    this.drain();
  }

  private drain(): void {
    while (this.held.has(this.next) || this.skipped.has(this.next)) {
      if (this.skipped.delete(this.next)) {
        this.held.delete(this.next);
        this.next += 1;
        continue;
      }
      const value = this.held.get(this.next) as T;
      this.held.delete(this.next);
      this.next += 1;
      try {
        this.deliver(value);
      } catch (error) {
        // One failing handler must not stop the stream; report it the way the page reports errors.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
    if (this.endCount !== null && this.next >= this.endCount) {
      this.done = true;
      this.held.clear();
      this.skipped.clear();
      this.release();
    }
  }
}

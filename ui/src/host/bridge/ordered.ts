// Ordered delivery of one channel's messages: the host numbers them from 0; any that arrive early
// wait for those before them, and after the end mark (the number sent) the channel is released.
export class OrderedDelivery<T> {
  private next = 0;
  private readonly held = new Map<number, T>();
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

  end(count: number): void {
    if (this.done) return;
    this.endCount = count;
    this.drain();
  }

  private drain(): void {
    while (this.held.has(this.next)) {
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
      this.release();
    }
  }
}

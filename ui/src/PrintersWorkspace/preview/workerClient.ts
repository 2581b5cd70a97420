// One preview worker and its requests: ids so a late reply of an older request is ignored, a time
// limit that ends the worker (a fresh one takes the next request), and its failures as errors.

export interface WorkerReply {
  requestId: number;
  status: "progress" | "success" | "error";
  message?: string;
}

/** Rejects a request that a newer one replaced; callers drop it silently. */
export class PreviewSuperseded extends Error {
  constructor() {
    super("superseded");
  }
}

export interface WorkerClientTexts {
  timedOut: string;
  stopped: string;
  noWorkers: string;
}

interface Pending<R> {
  id: number;
  resolve(reply: R): void;
  reject(error: Error): void;
  onProgress(message: string): void;
  timer: ReturnType<typeof setTimeout>;
}

export class PreviewWorkerClient<Request extends object, Success extends WorkerReply> {
  private worker: Worker | null = null;
  private pending: Pending<Success> | null = null;
  private nextId = 1;

  constructor(
    private readonly makeWorker: () => Worker,
    private readonly timeoutMs: number,
    private readonly texts: WorkerClientTexts,
  ) {}

  /** Sends `request` (its `transfer` buffers moved, not copied); resolves with the success reply. */
  run(request: Request, transfer: Transferable[], onProgress: (message: string) => void, timedOutText = this.texts.timedOut): Promise<Success> {
    this.pending?.reject(new PreviewSuperseded());
    this.settle();
    if (typeof Worker === "undefined") return Promise.reject(new Error(this.texts.noWorkers));
    const worker = this.ensureWorker();
    const id = this.nextId++;
    return new Promise<Success>((resolve, reject) => {
      const timer = setTimeout(() => {
        if (this.pending?.id !== id) return;
        this.pending = null;
        this.stopWorker();
        reject(new Error(timedOutText));
      }, this.timeoutMs);
      this.pending = { id, resolve, reject, onProgress, timer };
      worker.postMessage({ ...request, requestId: id }, transfer);
    });
  }

  /** Ends the worker and any request in flight (the view closes). */
  dispose(): void {
    this.pending?.reject(new PreviewSuperseded());
    this.settle();
    this.stopWorker();
  }

  private ensureWorker(): Worker {
    if (this.worker) return this.worker;
    const worker = this.makeWorker();
    worker.onmessage = (event: MessageEvent<WorkerReply>) => this.onReply(event.data);
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault?.();
      this.fail(event.message || this.texts.stopped);
    };
    worker.onmessageerror = () => this.fail(this.texts.stopped);
    this.worker = worker;
    return worker;
  }

  private onReply(reply: WorkerReply): void {
    const pending = this.pending;
    if (!pending || !reply || reply.requestId !== pending.id) return;
    if (reply.status === "progress") {
      pending.onProgress(reply.message ?? "");
      return;
    }
    this.settle();
    if (reply.status === "success") pending.resolve(reply as Success);
    else pending.reject(new Error(reply.message || this.texts.stopped));
  }

  private fail(message: string): void {
    const pending = this.pending;
    this.settle();
    this.stopWorker();
    pending?.reject(new Error(message));
  }

  private settle(): void {
    if (this.pending) clearTimeout(this.pending.timer);
    this.pending = null;
  }

  private stopWorker(): void {
    this.worker?.terminate();
    this.worker = null;
  }
}

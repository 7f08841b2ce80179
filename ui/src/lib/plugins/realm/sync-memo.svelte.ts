// Answers for a frame's synchronous members (canHandle, when, getValue, tab titles…): the host
// cannot wait for a frame, so it answers from what the frame said before, neutral until then, and
// asks the frame in the background. Readers inside reactive code re-read once the answer arrives.
const LIMIT = 2000;

export class SyncMemo {
	/** Rises with each answer, so reactive readers re-run. */
	version = $state(0);
	#answers = new Map<string, unknown>();
	#asking = new Set<string>();
	#bumping = false;
	readonly #ask: (key: string, request: SyncRequest) => Promise<unknown>;
	readonly #onFill?: (request: SyncRequest, value: unknown) => void;

	constructor(ask: (key: string, request: SyncRequest) => Promise<unknown>, onFill?: (request: SyncRequest, value: unknown) => void) {
		this.#ask = ask;
		this.#onFill = onFill;
	}

	answer<T>(request: SyncRequest, neutral: T): T {
		void this.version;
		const key = keyOf(request);
		if (this.#answers.has(key)) return this.#answers.get(key) as T;
		if (!this.#asking.has(key)) {
			this.#asking.add(key);
			this.#ask(key, request).then(
				(value) => {
					// An answer sent unasked meanwhile is newer than this one.
					if (!this.#asking.delete(key)) return;
					if (this.#answers.size >= LIMIT) this.#answers.delete(this.#answers.keys().next().value as string);
					this.#answers.set(key, value);
					this.#onFill?.(request, value);
					this.#bump();
				},
				// A failing member keeps its neutral answer; it is not asked again.
				() => {
					if (this.#asking.delete(key)) this.#answers.set(key, neutral);
				}
			);
		}
		return neutral;
	}

	/** An answer the frame sent unasked (a state that changed there); readers re-read. */
	set(request: SyncRequest, value: unknown): void {
		const key = keyOf(request);
		this.#asking.delete(key);
		this.#answers.delete(key);
		if (this.#answers.size >= LIMIT) this.#answers.delete(this.#answers.keys().next().value as string);
		this.#answers.set(key, value);
		this.#bump();
	}

	/** Answers arriving together wake their readers once. */
	#bump(): void {
		if (this.#bumping) return;
		this.#bumping = true;
		queueMicrotask(() => {
			this.#bumping = false;
			this.version++;
		});
	}

	clear(): void {
		this.#answers.clear();
		this.#asking.clear();
		this.version++;
	}
}

const keyOf = (request: SyncRequest) =>
	JSON.stringify([request.providerId, request.member, request.commandId ?? request.columnId ?? null, request.args]);

export interface SyncRequest {
	providerId: string;
	member: string;
	commandId?: string;
	columnId?: string;
	args: unknown[];
}

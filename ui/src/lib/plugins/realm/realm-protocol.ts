// The host's end of a plug-in frame's port: requests with replies, and the frame's calls routed
// to one handler.
export interface RealmFailure extends Error {
	code?: string;
	stage?: string;
}

/** A frame's call; `from` is the channel it came on, for requests back to that frame. */
type CallHandler = (member: string, args: unknown[], from: RealmChannel) => Promise<unknown>;

export const PORT_MESSAGE = 'quorex-realm-port';

/** Values sent to a frame: functions and uncloneable parts dropped. */
export function cloneable(value: unknown, depth = 0): unknown {
	if (typeof value === 'function' || typeof value === 'symbol') return undefined;
	if (value === null || typeof value !== 'object' || depth > 32) return value;
	if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return value;
	if (Array.isArray(value)) return value.map((v) => cloneable(v, depth + 1));
	const out: Record<string, unknown> = {};
	for (const [k, v] of Object.entries(value)) {
		const c = cloneable(v, depth + 1);
		if (c !== undefined) out[k] = c;
	}
	return out;
}

/** A failure as the frame receives it: its message, and its `code` and `stage` when they are texts. */
export function failureFields(err: unknown): { error: string; code?: string; stage?: string } {
	const fields: { error: string; code?: string; stage?: string } = {
		error: err instanceof Error ? err.message : String(err)
	};
	const { code, stage } = (err ?? {}) as { code?: unknown; stage?: unknown };
	if (typeof code === 'string') fields.code = code;
	if (typeof stage === 'string') fields.stage = stage;
	return fields;
}

export class RealmChannel {
	readonly #port: MessagePort;
	readonly #pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
	#next = 1;
	#closed = false;
	readonly hello: Promise<void>;

	constructor(port: MessagePort, onCall: CallHandler) {
		this.#port = port;
		let greeted!: () => void;
		this.hello = new Promise((resolve) => (greeted = resolve));
		port.onmessage = (event) => {
			const m = event.data as { t?: string; id?: number; [k: string]: unknown };
			if (!m || typeof m !== 'object') return;
			if (m.t === 'hello') return greeted();
			if (m.t === 'result') {
				const waiting = this.#pending.get(m.id as number);
				if (!waiting) return;
				this.#pending.delete(m.id as number);
				if (m.ok) waiting.resolve(m.value);
				else waiting.reject(Object.assign(new Error(String(m.error)), { code: m.code, stage: m.stage }) as RealmFailure);
				return;
			}
			if (m.t === 'call') {
				const id = m.id;
				const args = Array.isArray(m.args) ? m.args : [];
				onCall(String(m.member), args, this).then(
					(value) => this.#post({ t: 'result', id, ok: true, value: cloneable(value) }),
					(err) => this.#post({ t: 'result', id, ok: false, ...failureFields(err) })
				);
			}
		};
	}

	#post(message: unknown) {
		if (!this.#closed) this.#port.postMessage(message);
	}

	/**
	 * `whole` fields go as they are (already structured-cloneable), the others through `cloneable`;
	 * `transfer` is moved to the frame.
	 */
	request<T = unknown>(t: string, fields: Record<string, unknown> = {}, whole: Record<string, unknown> = {}, transfer: Transferable[] = []): Promise<T> {
		if (this.#closed) return Promise.reject(new Error('Plugin frame is closed'));
		const id = this.#next++;
		return new Promise<T>((resolve, reject) => {
			this.#pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
			try {
				this.#port.postMessage({ ...(cloneable(fields) as object), ...whole, t, id }, transfer);
			} catch (err) {
				this.#pending.delete(id);
				reject(err);
			}
		});
	}

	close(): void {
		this.#closed = true;
		this.#port.close();
		for (const waiting of this.#pending.values()) waiting.reject(new Error('Plugin frame is closed'));
		this.#pending.clear();
	}
}

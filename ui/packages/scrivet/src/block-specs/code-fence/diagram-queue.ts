// Diagrams are drawn one at a time, those on screen first and the others after them; a code drawn
// once is kept, so a row mounted again or a fence switched between its views shows it without
// drawing it again. Each drawing handed to the page costs it a frame of style, layout and paint, so
// drawings are handed over together: those on screen once all on screen are drawn, the others a
// batch at a time, or as soon as one of them comes on screen.

export type DrawSvg = (id: string, code: string) => Promise<string>;

export interface DiagramJob {
	readonly svg: Promise<string>;
	/** Takes the job out of the queue if it has not started. */
	cancel(): void;
}

interface Waiting {
	code: string;
	onScreen: () => boolean;
	resolve: (svg: string) => void;
	reject: (error: unknown) => void;
}

interface Drawn {
	entry: Waiting;
	svg?: string;
	error?: unknown;
	/** Drawn while off screen. */
	unseen?: boolean;
}

const ID_PREFIX = 'scrivet-mermaid-';
/** Drawings off screen are held until this many are drawn, or the first has waited this long. */
const BATCH = 10;
const HOLD_MS = 250;

export class DiagramQueue {
	readonly #draw: DrawSvg;
	readonly #limit: number;
	readonly #kept = new Map<string, { id: string; svg: string }>();
	readonly #waiting: Waiting[] = [];
	#busy = false;
	#sequence = 0;

	constructor(draw: DrawSvg, limit = 100) {
		this.#draw = draw;
		this.#limit = limit;
	}

	/** Element ids count from 1 for the life of the queue. */
	nextId(): string {
		return `${ID_PREFIX}${++this.#sequence}`;
	}

	/** The kept drawing of `code` under an id of its own (the SVG's styles and markers name it), or null. */
	kept(code: string): string | null {
		const found = this.#kept.get(code);
		if (!found) return null;
		this.#kept.delete(code);
		this.#kept.set(code, found);
		const id = this.nextId();
		return found.svg.replace(new RegExp(`${found.id}(?![0-9])`, 'g'), id);
	}

	request(code: string, onScreen: () => boolean): DiagramJob {
		const hit = this.kept(code);
		if (hit !== null) return { svg: Promise.resolve(hit), cancel: () => {} };
		let entry!: Waiting;
		const svg = new Promise<string>((resolve, reject) => (entry = { code, onScreen, resolve, reject }));
		this.#waiting.push(entry);
		void this.#pump();
		return {
			svg,
			cancel: () => {
				const at = this.#waiting.indexOf(entry);
				if (at >= 0) this.#waiting.splice(at, 1);
			}
		};
	}

	async #pump(): Promise<void> {
		if (this.#busy) return;
		this.#busy = true;
		const held: Drawn[] = [];
		let heldSince = 0;
		const handOver = () => {
			for (const d of held.splice(0)) if ('error' in d) d.entry.reject(d.error);
			else d.entry.resolve(d.svg as string);
		};
		try {
			// The diagrams asked for together learn whether they are on screen at the next frame.
			await nextFrame();
			while (this.#waiting.length > 0) {
				// Between two drawings the page takes the keys and frames waiting.
				await new Promise((resolve) => setTimeout(resolve, 0));
				if (held.some((d) => d.unseen && visible(d.entry))) {
					handOver();
					continue;
				}
				const shown = this.#waiting.findIndex((w) => visible(w));
				const [next] = this.#waiting.splice(Math.max(shown, 0), 1);
				if (held.length === 0) heldSince = now();
				held.push({ ...(await this.#drawn(next)), unseen: shown < 0 });
				const batchDone = shown >= 0 ? !this.#waiting.some((w) => visible(w)) : held.length >= BATCH || now() - heldSince >= HOLD_MS;
				if (batchDone) handOver();
			}
		} finally {
			handOver();
			this.#busy = false;
		}
	}

	async #drawn(entry: Waiting): Promise<Drawn> {
		const hit = this.kept(entry.code);
		if (hit !== null) return { entry, svg: hit };
		const id = this.nextId();
		try {
			const svg = await this.#draw(id, entry.code);
			this.#keep(entry.code, id, svg);
			return { entry, svg };
		} catch (error) {
			return { entry, error };
		}
	}

	#keep(code: string, id: string, svg: string): void {
		this.#kept.delete(code);
		this.#kept.set(code, { id, svg });
		while (this.#kept.size > this.#limit) this.#kept.delete(this.#kept.keys().next().value as string);
	}
}

const now = () => (typeof performance === 'undefined' ? Date.now() : performance.now());

function nextFrame(): Promise<void> {
	if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
	return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

function visible(w: Waiting): boolean {
	try {
		return w.onScreen();
	} catch {
		return false;
	}
}

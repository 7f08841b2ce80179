// Diagrams are drawn one at a time, those on screen first and the others after them; a code drawn
// once is kept, so a row mounted again or a fence switched between its views shows it without
// drawing it again.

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

const ID_PREFIX = 'scrivet-mermaid-';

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
		try {
			// The diagrams asked for together learn whether they are on screen at the next frame.
			await nextFrame();
			while (this.#waiting.length > 0) {
				// Between two drawings the page takes the keys and frames waiting.
				await new Promise((resolve) => setTimeout(resolve, 0));
				const shown = this.#waiting.findIndex((w) => visible(w));
				const [next] = this.#waiting.splice(Math.max(shown, 0), 1);
				const hit = this.kept(next.code);
				if (hit !== null) {
					next.resolve(hit);
					continue;
				}
				const id = this.nextId();
				try {
					const svg = await this.#draw(id, next.code);
					this.#keep(next.code, id, svg);
					next.resolve(svg);
				} catch (error) {
					next.reject(error);
				}
			}
		} finally {
			this.#busy = false;
		}
	}

	#keep(code: string, id: string, svg: string): void {
		this.#kept.delete(code);
		this.#kept.set(code, { id, svg });
		while (this.#kept.size > this.#limit) this.#kept.delete(this.#kept.keys().next().value as string);
	}
}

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

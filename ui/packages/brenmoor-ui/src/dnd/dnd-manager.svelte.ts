// The page's one list drag as the first screen has it: the lists registered, and the state they
// read. The drag from its press on (the threshold, the ghost's place, where it lands, Escape and
// the drop) is the drag's code (dnd-engine), loaded with the first press on an item or after the
// first rows; a press made before it is in is held with the page's mouse and key events since,
// and they are taken in order once it is.
import { getTooltipManager } from '../overlay/tooltip-manager.svelte';
import type { Box, DndAxis, DndItemData, DndListConfig, Point } from './types';
import type { ListDrag } from './dnd-engine';

/** The drag from its press on, whose code loads with the first press on an item. */
export type DndEngine = typeof import('./dnd-engine');

export interface DndEnvironment {
	document: Document;
	elementsFromPoint(x: number, y: number): Element[];
	hideTooltip(): void;
	requestFrame(callback: () => void): void;
	/** The drag's code; the page's by default. */
	loadEngine?(): Promise<DndEngine>;
}

let pageEngine: Promise<DndEngine> | null = null;

/** The drag's code, loaded once for the page; a failed load is tried again on the next call. */
function loadPageEngine(): Promise<DndEngine> {
	if (!pageEngine) {
		pageEngine = import('./dnd-engine');
		pageEngine.catch(() => (pageEngine = null));
	}
	return pageEngine;
}

function defaultEnvironment(): DndEnvironment {
	return {
		document,
		elementsFromPoint: (x, y) => (typeof document.elementsFromPoint === 'function' ? document.elementsFromPoint(x, y) : []),
		hideTooltip: () => getTooltipManager().hideImmediately(),
		requestFrame: (callback) => requestAnimationFrame(() => callback())
	};
}

export interface RegisteredList {
	config: DndListConfig;
	element: HTMLElement;
}

/** What the drag's code reaches of a manager: its environment and lists. */
export interface DndReach {
	readonly manager: DndManager;
	readonly env: DndEnvironment;
	readonly lists: Map<string, RegisteredList>;
}

// The page's events a held press waits with.
const HELD_EVENTS = ['mousemove', 'mouseup', 'keydown'];

export class DndManager {
	#env: DndEnvironment;
	#lists = new Map<string, RegisteredList>();
	#drag: ListDrag | null = null;
	/** A press made before the drag's code is in, and the page's events since. */
	#held: { press: Parameters<ListDrag['prepare']>; events: Event[] } | null = null;
	#hold = (event: Event) => {
		if (event.type === 'keydown') {
			if ((event as KeyboardEvent).key !== 'Escape') return;
			event.preventDefault();
			event.stopPropagation();
		}
		this.#held?.events.push(event);
	};

	draggedItem = $state.raw<DndItemData | null>(null);
	draggedElement = $state.raw<HTMLElement | null>(null);
	sourceListId = $state<string | null>(null);
	sourceIndex = $state(-1);
	targetListId = $state<string | null>(null);
	targetIndex = $state(-1);
	targetPosition = $state<'before' | 'after'>('before');
	targetRect = $state.raw<Box | null>(null);
	targetIndicatorRect = $state.raw<Box | null>(null);
	isDragging = $state(false);
	ghostPosition = $state.raw<Point>({ x: 0, y: 0 });
	draggedElementSize = $state.raw({ width: 0, height: 0 });
	/** The provisional place of a live-order drag. */
	holderListId = $state<string | null>(null);
	provisionalIndex = $state(-1);

	targetAxis = $derived<DndAxis>((this.targetListId && this.#lists.get(this.targetListId)?.config.axis) || 'y');
	isNoopTarget = $derived.by(() => {
		if (this.targetListId === null) return false;
		if (this.#drag?.live) {
			return this.targetListId === this.sourceListId && this.holderListId === this.sourceListId && this.provisionalIndex === this.sourceIndex;
		}
		return this.targetListId === this.sourceListId && this.targetIndex === this.sourceIndex;
	});

	constructor(env: DndEnvironment = defaultEnvironment()) {
		this.#env = env;
	}

	/** Loads the drag's code; a press held meanwhile is taken then, with its events in order. */
	loadEngine(): Promise<ListDrag> {
		return (this.#env.loadEngine ?? loadPageEngine)().then(
			(engine) => {
				const drag = (this.#drag ??= new engine.ListDrag({ manager: this, env: this.#env, lists: this.#lists }));
				const held = this.#held;
				this.#dropHeld();
				if (held) {
					drag.prepare(...held.press);
					for (const event of held.events) drag.take(event);
				}
				return drag;
			},
			(err: unknown) => {
				if (this.#held) console.error('The list drag could not load its code', err);
				this.#dropHeld();
				throw err;
			}
		);
	}

	registerList(config: DndListConfig, element: HTMLElement): void {
		this.#lists.set(config.id, { config, element });
	}

	unregisterList(id: string, element?: HTMLElement): void {
		const current = this.#lists.get(id);
		if (current && (element === undefined || current.element === element)) this.#lists.delete(id);
	}

	getListConfig(id: string): DndListConfig | undefined {
		return this.#lists.get(id)?.config;
	}

	getListElement(id: string): HTMLElement | undefined {
		return this.#lists.get(id)?.element;
	}

	prepareDrag(item: DndItemData, listId: string, index: number, element: HTMLElement, x: number, y: number): void {
		if (this.#drag) return this.#drag.prepare(item, listId, index, element, x, y);
		this.#dropHeld();
		if (!this.#lists.has(listId)) return;
		this.#held = { press: [item, listId, index, element, x, y], events: [] };
		for (const type of HELD_EVENTS) this.#env.document.addEventListener(type, this.#hold, type === 'keydown');
		this.loadEngine().catch(() => {});
	}

	#dropHeld(): void {
		if (!this.#held) return;
		this.#held = null;
		for (const type of HELD_EVENTS) this.#env.document.removeEventListener(type, this.#hold, type === 'keydown');
	}

	cancelDrag(): void {
		this.#dropHeld();
		this.#drag?.cancel();
	}

	reset(): void {
		this.#dropHeld();
		this.#drag?.reset();
	}

	/** True once after a completed drag, so the click that ends it can be ignored. */
	consumeClickSuppression(): boolean {
		return this.#drag?.consumeClickSuppression() ?? false;
	}
}

let pageDnd: DndManager | null = null;

export function getDndManager(): DndManager {
	pageDnd ??= new DndManager();
	return pageDnd;
}

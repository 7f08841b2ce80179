// The page's one list drag: the press, the threshold, the ghost's place, Escape, and the state the
// lists read. Where the drag lands and its drop are the drag's code (dnd-engine), loaded with the
// first press on an item; a drag that starts before it is in shows at once, and its moves and
// release are taken once it is.
import { getTooltipManager } from '../overlay/tooltip-manager.svelte';
import { DND_DRAG_THRESHOLD_PX, resolveGhostGrabOffset, resolveGhostPosition, resolveLockedPointer } from './dnd-logic';
import type { Box, DndAxis, DndItemData, DndListConfig, Point } from './types';

/** Where a drag lands and its drop, whose code loads with the first press on an item. */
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

/** What the drag's code reaches of a manager: its lists and the drag under way. */
export interface DndDrag {
	readonly manager: DndManager;
	readonly env: DndEnvironment;
	readonly lists: Map<string, RegisteredList>;
	sourceConfig: DndListConfig | null;
	prepared: boolean;
	live: boolean;
	sticky: { host: HTMLElement; listId: string } | null;
	clearTarget(): void;
}

const isLive = (config: DndListConfig | undefined) => config?.preview === 'live-order';

export class DndManager {
	#env: DndEnvironment;
	#lists = new Map<string, RegisteredList>();
	#drag: DndDrag;
	#engine: DndEngine | null = null;
	#press: Point = { x: 0, y: 0 };
	#grab: Point = { x: 0, y: 0 };
	#pointer: Point = { x: 0, y: 0 };
	#started = false;
	/** Each drag's number, so code that arrives late leaves a later drag alone. */
	#generation = 0;
	#retargetHeld = false;
	#suppressClick = false;
	#suppressTimer: ReturnType<typeof setTimeout> | null = null;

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
		if (this.#drag.live) {
			return this.targetListId === this.sourceListId && this.holderListId === this.sourceListId && this.provisionalIndex === this.sourceIndex;
		}
		return this.targetListId === this.sourceListId && this.targetIndex === this.sourceIndex;
	});

	constructor(env: DndEnvironment = defaultEnvironment()) {
		this.#env = env;
		this.#drag = {
			manager: this,
			env,
			lists: this.#lists,
			sourceConfig: null,
			prepared: false,
			live: false,
			sticky: null,
			clearTarget: () => this.#clearTarget()
		};
	}

	/** Loads the drag's code; the window asks for it once its first rows are drawn. */
	loadEngine(): Promise<DndEngine> {
		return (this.#env.loadEngine ?? loadPageEngine)().then((engine) => (this.#engine = engine));
	}

	/** Runs `run` with the drag's code: at once when it is in, else once loaded, if the drag is still the same one. */
	#withEngine(run: (engine: DndEngine) => void): void {
		if (this.#engine) return run(this.#engine);
		const generation = this.#generation;
		this.loadEngine().then(
			(engine) => {
				if (generation === this.#generation && this.#drag.prepared) run(engine);
			},
			(err: unknown) => {
				console.error('The list drag could not load its code', err);
				if (generation === this.#generation) this.cancelDrag();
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
		if (this.#drag.prepared) this.#teardown();
		this.#clearSuppression();
		const source = this.#lists.get(listId);
		if (!source) return;
		const rect = element.getBoundingClientRect();
		this.#generation++;
		this.draggedItem = item;
		this.draggedElement = element;
		this.sourceListId = listId;
		this.sourceIndex = index;
		this.holderListId = listId;
		this.provisionalIndex = index;
		this.draggedElementSize = { width: rect.width, height: rect.height };
		this.#drag.sourceConfig = source.config;
		this.#press = { x, y };
		this.#grab = resolveGhostGrabOffset({ x, y }, rect);
		this.#drag.live = isLive(source.config);
		this.#started = false;
		this.#drag.prepared = true;
		const doc = this.#env.document;
		doc.addEventListener('mousemove', this.#onMove);
		doc.addEventListener('mouseup', this.#onUp);
		doc.addEventListener('keydown', this.#onKey, true);
		if (!this.#engine) this.loadEngine().catch(() => {});
	}

	cancelDrag(): void {
		if (!this.#drag.prepared) return;
		const started = this.#started;
		this.#removeListeners();
		if (started && this.#drag.live) this.#drag.sourceConfig?.onReorderCancel?.();
		this.reset();
		if (started) this.#suppressOnce();
	}

	reset(): void {
		this.#removeListeners();
		const el = this.draggedElement;
		el?.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		this.#env.document.body.classList.remove('dnd-active');
		if (this.#started) this.#env.hideTooltip();
		this.draggedItem = null;
		this.draggedElement = null;
		this.sourceListId = null;
		this.sourceIndex = -1;
		this.holderListId = null;
		this.provisionalIndex = -1;
		this.#clearTarget();
		this.isDragging = false;
		this.ghostPosition = { x: 0, y: 0 };
		this.draggedElementSize = { width: 0, height: 0 };
		this.#drag.sourceConfig = null;
		this.#drag.sticky = null;
		this.#started = false;
		this.#drag.prepared = false;
		this.#drag.live = false;
		this.#retargetHeld = false;
	}

	/** True once after a completed drag, so the click that ends it can be ignored. */
	consumeClickSuppression(): boolean {
		const suppressed = this.#suppressClick;
		this.#clearSuppression();
		return suppressed;
	}

	#onMove = (event: MouseEvent) => this.#move(event.clientX, event.clientY);
	#onUp = (event: MouseEvent) => this.#drop(event.clientX, event.clientY);
	#onKey = (event: KeyboardEvent) => {
		if (event.key !== 'Escape') return;
		event.preventDefault();
		event.stopPropagation();
		this.cancelDrag();
	};

	#move(x: number, y: number): void {
		if (!this.#drag.prepared || !this.draggedItem) return;
		if (!this.#started) {
			if (Math.hypot(x - this.#press.x, y - this.#press.y) < DND_DRAG_THRESHOLD_PX) return;
			this.#start();
		}
		const source = this.#drag.sourceConfig!;
		const locked = source.lockGhostAxis ?? this.#drag.live;
		this.#pointer = resolveLockedPointer({ x, y }, this.#press, source.axis ?? 'y', locked);
		this.ghostPosition = resolveGhostPosition(this.#pointer, this.#grab);
		if (this.#engine) return this.#engine.retarget(this.#drag, this.#pointer);
		// Before the drag's code is in, the latest point waits for it.
		if (this.#retargetHeld) return;
		this.#retargetHeld = true;
		this.#withEngine((engine) => {
			this.#retargetHeld = false;
			engine.retarget(this.#drag, this.#pointer);
		});
	}

	#start(): void {
		this.#started = true;
		this.isDragging = true;
		const el = this.draggedElement!;
		el.classList.add('dnd-dragging');
		if (this.#drag.sourceConfig?.liveIndicator === 'dim') el.classList.add('dnd-dragging--dim');
		this.#env.document.body.classList.add('dnd-active');
		this.#suppressClick = true;
		this.#env.hideTooltip();
	}

	/** The release: a started drag drops where it is, once the drag's code is in. */
	#drop(x: number, y: number): void {
		this.#removeListeners();
		if (!this.#started) {
			this.reset();
			return;
		}
		this.#withEngine((engine) => {
			this.#move(x, y);
			engine.drop(this.#drag);
			this.reset();
			this.#suppressOnce();
		});
	}

	#clearTarget(): void {
		this.targetListId = null;
		this.targetIndex = -1;
		this.targetPosition = 'before';
		this.targetRect = null;
		this.targetIndicatorRect = null;
	}

	#removeListeners(): void {
		const doc = this.#env.document;
		doc.removeEventListener('mousemove', this.#onMove);
		doc.removeEventListener('mouseup', this.#onUp);
		doc.removeEventListener('keydown', this.#onKey, true);
	}

	#teardown(): void {
		this.#removeListeners();
		this.reset();
	}

	/** The click that ends a drag is swallowed once; the mark lapses after this event loop turn. */
	#suppressOnce(): void {
		this.#suppressClick = true;
		if (this.#suppressTimer !== null) clearTimeout(this.#suppressTimer);
		this.#suppressTimer = setTimeout(() => this.#clearSuppression(), 0);
	}

	#clearSuppression(): void {
		this.#suppressClick = false;
		if (this.#suppressTimer !== null) clearTimeout(this.#suppressTimer);
		this.#suppressTimer = null;
	}
}

let pageDnd: DndManager | null = null;

export function getDndManager(): DndManager {
	pageDnd ??= new DndManager();
	return pageDnd;
}

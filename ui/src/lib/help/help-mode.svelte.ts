// The window's help mode as the first screen holds it: the Alt key is heard and the spots register from
// the start, and the manager's code, with the spots' catalogue, loads after the first rows or with the
// first Alt pressed. What came before is passed on once it is in.
import { untrack } from 'svelte';
import type { HelpManager } from './help-manager.svelte';
import type { HelpSpotContent } from './types';

/** A spot's content, or the id of a spot in the catalogue. */
export type HelpSpotSource = HelpSpotContent | string;

/** The loaded manager, with the catalogue's lookup of a spot's content by id. */
export interface LoadedHelp {
	manager: HelpManager;
	contentById(id: string): HelpSpotContent;
}

interface EarlySpot {
	element: Element;
	source: HelpSpotSource;
	unregister?: () => void;
}

export class HelpMode {
	#loaded = $state.raw<LoadedHelp>();
	#early = new Set<EarlySpot>();
	#held = false;
	#loading: Promise<HelpManager> | null = null;
	#setup: () => Promise<LoadedHelp>;

	constructor(setup: () => Promise<LoadedHelp>) {
		this.#setup = setup;
	}

	/** The manager once its code is in, else undefined. */
	get current(): HelpManager | undefined {
		return this.#loaded?.manager;
	}

	get active(): boolean {
		return this.#loaded?.manager.active ?? false;
	}

	/** The manager, its code loaded once; a failed load is tried again on the next call. */
	load(): Promise<HelpManager> {
		if (this.#loaded) return Promise.resolve(this.#loaded.manager);
		if (!this.#loading) {
			this.#loading = this.#setup().then((loaded) => this.#adopt(loaded));
			this.#loading.catch(() => (this.#loading = null));
		}
		return this.#loading;
	}

	init(): void {}

	/**
	 * Registers a help spot while the element exists; an unknown catalogue id fails once the catalogue is in.
	 * Untracked, as the manager's own: spots register from attachments, which must not run again when the manager comes.
	 */
	register(element: Element, source: HelpSpotSource): () => void {
		return untrack(() => this.#register(element, source));
	}

	#register(element: Element, source: HelpSpotSource): () => void {
		const loaded = this.#loaded;
		if (loaded) return loaded.manager.register(element, content(loaded, source));
		const spot: EarlySpot = { element, source };
		this.#early.add(spot);
		return () => {
			this.#early.delete(spot);
			spot.unregister?.();
		};
	}

	handleModifierDown(): void {
		if (this.#loaded) return this.#loaded.manager.handleModifierDown();
		this.#held = true;
		this.load().catch((err: unknown) => console.error('Help mode could not load', err));
	}

	handleModifierUp(): void {
		this.#held = false;
		this.#loaded?.manager.handleModifierUp();
	}

	deactivate(): void {
		this.#loaded?.manager.deactivate();
	}

	#adopt(loaded: LoadedHelp): HelpManager {
		this.#loaded = loaded;
		for (const spot of this.#early) {
			try {
				spot.unregister = loaded.manager.register(spot.element, content(loaded, spot.source));
			} catch (err) {
				console.error(err);
			}
		}
		this.#early.clear();
		if (this.#held) loaded.manager.handleModifierDown();
		return loaded.manager;
	}
}

const content = (loaded: LoadedHelp, source: HelpSpotSource) => (typeof source === 'string' ? loaded.contentById(source) : source);

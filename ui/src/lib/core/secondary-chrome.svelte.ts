// The chrome the first rows do not need (the docks' tab bars, the saved-views bar) mounts after the
// main page, in its place and size: once the folder reply in flight has been read and drawn, or at
// most `SECONDARY_CHROME_WAIT_LIMIT_MS` later, in a task of its own. The main window holds it while
// it starts; elsewhere it shows at once. While it is held, the main page's first rows also mount in
// a task after the page around them, so that neither task runs long before the rows are drawn.

import type { Component } from 'svelte';

export const SECONDARY_CHROME_WAIT_LIMIT_MS = 250;

let held = $state(false);
let rowsHeld = $state(false);
// What waits for the held rows to mount.
let waitingForRows: (() => void)[] = [];

export function holdSecondaryChrome(): void {
	held = true;
	rowsHeld = true;
}

export function firstRowsShown(): boolean {
	return !rowsHeld;
}

/**
 * Called once the page around them has mounted: shows the held rows in the next task, and the held
 * chrome in a task after `after` settles (or the limit passes).
 */
export function releaseSecondaryChrome(after: Promise<unknown> = Promise.resolve()): void {
	setTimeout(() => {
		rowsHeld = false;
		const waiting = waitingForRows;
		waitingForRows = [];
		for (const run of waiting) run();
	}, 0);
	const limit = new Promise<void>((resolve) => setTimeout(resolve, SECONDARY_CHROME_WAIT_LIMIT_MS));
	void Promise.race([after, limit])
		.catch(() => {})
		.then(() => setTimeout(() => (held = false), 0));
}

export function secondaryChromeShown(): boolean {
	return !held;
}

// Pieces of the released chrome whose code is still loading.
let chromeLoads = 0;

/** Whether chrome the window will draw is still held or its code still loading. */
export function secondaryChromePending(): boolean {
	return held || chromeLoads > 0;
}

const afterPaint = (run: () => void) => {
	if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(run, 0));
	else setTimeout(run, 0);
};

/**
 * Runs `run` in a task after the rows a listing just gave are drawn: after the next frame, or
 * while the first rows are held, after the frame that follows their mount.
 */
export function afterRowsDrawn(run: () => void): void {
	if (rowsHeld) waitingForRows.push(() => afterPaint(run));
	else afterPaint(run);
}

/** Chrome whose code loads once the held chrome is released. */
export interface DeferredChrome<Props extends Record<string, any>> {
	/** True once the chrome is released and its code is in; the first ask after the release starts the load. */
	shown(): boolean;
	/** The component, once its code is in. */
	readonly component: Component<Props> | null;
	/** Brings the code in now. */
	preload(): Promise<unknown>;
}

/**
 * A piece of the held chrome whose code is neither fetched nor run before the first rows: it loads
 * when the chrome is released, and its space stays until it has.
 */
export function deferredChrome<Props extends Record<string, any>>(load: () => Promise<{ default: Component<Props> }>): DeferredChrome<Props> {
	let component = $state.raw<Component<Props> | null>(null);
	let loading: Promise<unknown> | null = null;
	const preload = () => {
		if (loading) return loading;
		chromeLoads++;
		loading = load()
			.then(
				(module) => (component = module.default),
				() => (loading = null)
			)
			.finally(() => chromeLoads--);
		return loading;
	};
	return {
		shown() {
			if (!secondaryChromeShown()) return false;
			if (component === null) void preload();
			return component !== null;
		},
		get component() {
			return component;
		},
		preload
	};
}

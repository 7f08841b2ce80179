// What the first screen does not need to show its folder's rows (the dock panels' modules) waits
// until those rows are drawn, or at most `FIRST_ROWS_WAIT_LIMIT_MS`, so a folder that never answers
// holds nothing back for good. The main window holds the gate while it starts; elsewhere it is open.

import { whenForegroundLoadDrawn } from './foreground-loads';

export const FIRST_ROWS_WAIT_LIMIT_MS = 3000;
/** How long what waits for an idle page after the first rows waits at most. */
export const IDLE_WAIT_LIMIT_MS = 2000;

let gate: Promise<void> = Promise.resolve();

/** Holds what waits for the first rows until `drawn` settles. */
export function holdUntilFirstRows(drawn: Promise<unknown>): void {
	const limit = new Promise<void>((resolve) => setTimeout(resolve, FIRST_ROWS_WAIT_LIMIT_MS));
	gate = Promise.race([drawn, limit]).then(
		() => {},
		() => {}
	);
}

/** Settles once the window's first rows are drawn (at once when nothing holds the gate). */
export function whenFirstRowsDrawn(): Promise<void> {
	return gate;
}

/**
 * Settles in a task after the first rows are drawn and `begun` has settled, or once the wait limit
 * has passed since those rows: what the first screen does not need waits behind the work `begun`
 * stands for.
 */
export async function afterFirstRowsAnd(begun: () => Promise<unknown>): Promise<void> {
	await whenFirstRowsDrawn();
	const limit = new Promise<void>((resolve) => setTimeout(resolve, FIRST_ROWS_WAIT_LIMIT_MS));
	await Promise.race([begun(), limit]);
	await new Promise((resolve) => setTimeout(resolve, 0));
}

const whenIdle = () =>
	new Promise<void>((resolve) =>
		typeof requestIdleCallback === 'function' ? requestIdleCallback(() => resolve(), { timeout: IDLE_WAIT_LIMIT_MS }) : setTimeout(resolve, 0)
	);

/**
 * Settles once the window's first rows are drawn, a folder's listing has been read and drawn with
 * none in flight (the gate can open before the shown folder's listing is asked for), and the page
 * is idle: for code the first screen does not need.
 */
export async function whenFirstRowsIdle(): Promise<void> {
	await whenFirstRowsDrawn();
	await whenForegroundLoadDrawn();
	await whenIdle();
}

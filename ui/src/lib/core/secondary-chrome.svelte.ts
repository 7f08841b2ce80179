// The chrome the first rows do not need (the docks' tab bars, the saved-views bar) mounts after the
// main page, in its place and size: once the folder reply in flight has been read and drawn, or at
// most `SECONDARY_CHROME_WAIT_LIMIT_MS` later, in a task of its own. The main window holds it while
// it starts; elsewhere it shows at once.

export const SECONDARY_CHROME_WAIT_LIMIT_MS = 250;

let held = $state(false);

export function holdSecondaryChrome(): void {
	held = true;
}

/** Shows the held chrome in a task after `after` settles (or the limit passes). */
export function releaseSecondaryChrome(after: Promise<unknown> = Promise.resolve()): void {
	const limit = new Promise<void>((resolve) => setTimeout(resolve, SECONDARY_CHROME_WAIT_LIMIT_MS));
	void Promise.race([after, limit])
		.catch(() => {})
		.then(() => setTimeout(() => (held = false), 0));
}

export function secondaryChromeShown(): boolean {
	return !held;
}

// The chrome the first rows do not need (the docks' tab bars, the saved-views bar) mounts one task
// after the main page, in its place and size: a folder reply that came in while the page mounted is
// read and its rows drawn first. The main window holds it while it starts; elsewhere it shows at once.

let held = $state(false);

export function holdSecondaryChrome(): void {
	held = true;
}

/** Shows the held chrome in a task after the current one. */
export function releaseSecondaryChrome(): void {
	setTimeout(() => (held = false), 0);
}

export function secondaryChromeShown(): boolean {
	return !held;
}

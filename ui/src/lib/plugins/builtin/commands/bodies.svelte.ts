// The built-in commands' code, loaded once after the window's start; the commands registered from
// their table stand in for it until then.
type Bodies = typeof import('./providers');

let loaded = $state.raw<Bodies | null>(null);
let loading: Promise<Bodies> | null = null;

/** Loads the commands' code once; a failed load is tried again at the next call. */
export function loadCommandBodies(): Promise<Bodies> {
	loading ??= import('./providers').then(
		(module) => (loaded = module),
		(err: unknown) => {
			loading = null;
			throw err;
		}
	);
	return loading;
}

/** The commands' code once it is in (read reactively), else null. */
export function commandBodies(): Bodies | null {
	return loaded;
}

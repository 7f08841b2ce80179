// The applications the core lists for a file, opening a file with one of them, and where their
// icons come from: what start-up and opening need, without the menu rows.
export interface OpenWithHandler {
	appBundlePath: string;
	displayName: string;
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export const OPEN_WITH_SUBMENU_ID = 'file.openWith';

/** The handlers of a file; a failure is an empty list. */
export async function fetchOpenWithHandlers(invoke: Invoke, path: string): Promise<OpenWithHandler[]> {
	try {
		const handlers = await invoke<OpenWithHandler[]>('get_open_with_handlers_cmd', { path });
		return Array.isArray(handlers) ? handlers : [];
	} catch {
		return [];
	}
}

/**
 * Opens the file with the handler and announces it; the core's message of a failure (an
 * application that cannot start) reaches the caller, who shows it.
 */
export async function openWithHandler(
	invoke: Invoke,
	emit: (id: string, payload: unknown) => void,
	filePath: string,
	appBundlePath: string
): Promise<boolean> {
	await invoke('open_path_with_handler_cmd', { filePath, appBundlePath });
	emit('core.file.opened', { path: filePath });
	return true;
}

/** Where application icons come from; without a source, when it answers nothing or fails, rows draw the glyph. */
export type AppIconSource = (appPath: string, size: number) => Promise<string> | null;
let appIconSource: AppIconSource | null = null;

export function provideAppIconSource(source: AppIconSource | null): void {
	appIconSource = source;
}

export const getAppIconPath = (appPath: string, size: number): Promise<string> | null =>
	appIconSource ? appIconSource(appPath, size) : null;

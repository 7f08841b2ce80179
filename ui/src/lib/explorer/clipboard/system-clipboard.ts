// Other programs' file lists through the desktop shell's clipboard plug-in.
import type { SystemFileClipboard, SystemFileList } from './clipboard-service.svelte';

export const CLIPBOARD_FILES_CHANGED_EVENT = 'clipboard-files-changed';

export interface ShellClipboardBridge {
	invokePlugin<T>(plugin: string, command: string, args?: Record<string, unknown>): Promise<T>;
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export function shellFileClipboard(bridge: ShellClipboardBridge): SystemFileClipboard {
	return {
		write: async (paths, operation) => {
			await bridge.invokePlugin('clipboard', 'write_files', { paths: [...paths], operation });
		},
		read: () => bridge.invokePlugin<SystemFileList | null>('clipboard', 'read_files', {}),
		onChanged: (handler) => bridge.listen(CLIPBOARD_FILES_CHANGED_EVENT, () => handler())
	};
}

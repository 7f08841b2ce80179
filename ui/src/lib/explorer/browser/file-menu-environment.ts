// What the window's file menus draw on, set once by the window; the menus' code loads with the first one opened.
import type { CommandSource } from '$lib/app/menus/command-source';
import type { BuiltinCommandHost, CommandPane } from '$lib/plugins/builtin/commands/host';
import { onDemand } from '$lib/core/on-demand';

export interface FileMenuEnvironment {
	commands: CommandSource;
	commandHost: BuiltinCommandHost;
	hiddenKeys(): readonly string[];
	activePane(): CommandPane | undefined;
	/** The pane of the most recently used explorer tab. */
	inspectorPane?(): CommandPane | undefined;
}

let environment: FileMenuEnvironment | null = null;

/** Set once by the window when its command manager is in place. */
export function provideFileMenuEnvironment(env: FileMenuEnvironment | null): void {
	environment = env;
}

export const fileMenuEnvironment = () => environment;

/** The file menus' code. */
export const fileContextMenus = onDemand(() => import('./file-context-menu'));

// What the Markdown documents and embeds reach of the window: the channel, tabs and links.
// The plug-in fills it when it activates; until then nothing opens.

export interface MarkdownEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	openFileTab(path: string): Promise<unknown> | void;
	openFolderTab(path: string): Promise<unknown> | void;
	openExternalUrl(url: string): Promise<unknown> | void;
	/** The module state of the active tab when it is not an explorer tab. */
	activeTabState(): { path?: string; subjectPath?: string } | null;
	spellcheck(): boolean;
	/** An explorer pane pinned to a folder that flows with the document; its navigation opens folder tabs. */
	createFolderPane?(folder: string, onNavigate: (path: string) => void): EmbeddedFolderPane;
}

export interface EmbeddedFolderPane {
	readonly pane: unknown;
	readonly explorer: unknown;
	/** The Workspace Folder's name and icon when the folder is its root. */
	workspaceIdentity?(): { name: string; icon?: string } | null;
	open(): Promise<void>;
	destroy(): void;
}

const unavailable = () => Promise.reject(new Error('Markdown file is unavailable.'));

let environment: MarkdownEnvironment = {
	invoke: unavailable,
	openFileTab: () => {},
	openFolderTab: () => {},
	openExternalUrl: () => {},
	activeTabState: () => null,
	spellcheck: () => false
};

export function configureMarkdownEnvironment(next: Partial<MarkdownEnvironment>): void {
	environment = { ...environment, ...next };
}

export function markdownEnvironment(): MarkdownEnvironment {
	return environment;
}

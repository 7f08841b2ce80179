export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** The Folder Store commands the interface uses; answers and errors pass through unchanged. */
export class FolderStoreClient {
	#invoke: Invoke;
	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}
	isStructuredFolder = (path: string) => this.#invoke<boolean>('is_workspace_cmd', { path });
	inspect = (path: string) => this.#invoke<unknown>('inspect_folder_presentation_cmd', { path });
	setHeaderHidden = (path: string, expectedRevision: number, mode: string, hidden: boolean) =>
		this.#invoke<unknown>('set_folder_header_hidden_cmd', { path, expectedRevision, mode, hidden });
	relocate = (oldPath: string, newPath: string) => this.#invoke<void>('relocate_folder_path_cmd', { oldPath, newPath });
	observe = (folderId: string) => this.#invoke<unknown>('observe_folder_cmd', { folderId });
	releaseObserve = (folderId: string) => this.#invoke<void>('release_folder_observe_cmd', { folderId });
	propertyBrowserSnapshot = () => this.#invoke<unknown>('get_property_browser_projection_cmd');
}

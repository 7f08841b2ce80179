// The folder picker's navigator: its favourites and locations, and which sections and groups are open.
import { folderPickerLocationRows, isNavigatorPathActive, readCloudLocations, readDrives, type LocationRow } from '../navigator/locations';
import { folderPickerFavorites, type PickerFavoriteGroup, type PickerFavoriteRow } from './folder-picker';
import type { FolderPickerSession } from './folder-picker-session';

export class FolderPickerNavigatorState {
	favoritesOpen = $state(true);
	locationsOpen = $state(true);
	/** Groups the user opened or closed here; the stored state is left as it is. */
	#groupOpen = $state<Record<string, boolean>>({});
	readonly #session: FolderPickerSession;

	constructor(session: FolderPickerSession) {
		this.#session = session;
	}

	get favorites(): (PickerFavoriteRow | PickerFavoriteGroup)[] {
		return folderPickerFavorites(this.#session.host.favorites(), this.#session.host.systemPaths());
	}

	get locations(): LocationRow[] {
		const fs = this.#session.explorer?.fileSystem;
		return folderPickerLocationRows(readDrives(fs?.drives ?? []), this.#session.host.bookmarks(), readCloudLocations(fs?.cloudLocations ?? []));
	}

	isGroupOpen(group: PickerFavoriteGroup): boolean {
		return this.#groupOpen[group.id] ?? !group.collapsed;
	}

	toggleGroup(group: PickerFavoriteGroup): void {
		this.#groupOpen = { ...this.#groupOpen, [group.id]: !this.isGroupOpen(group) };
	}

	isActive(path: string | null): boolean {
		return isNavigatorPathActive(this.#session.currentPath, path);
	}

	open(path: string | null): void {
		this.#session.navigate(path);
	}
}

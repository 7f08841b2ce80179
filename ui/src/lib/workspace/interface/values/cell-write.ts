// One cell's write from an editor: optimistic through the pane's manager; a failure has already
// put the old value back, and the core's text is shown.
import { propertyLabel, type PropertyDef, type PropertyValue } from '../../model/workspace-fields';
import { setPropertyValue } from '../workspace-mutations';
import type { WorkspaceManager } from '../workspace-manager.svelte';

export interface CellWriteHost {
	readonly workspaceManager: WorkspaceManager;
	toastError(message: string): void;
}

export function writeCell(host: CellWriteHost, file: { path: string; name: string }, property: PropertyDef, value: PropertyValue | null): Promise<boolean> {
	return setPropertyValue(host.workspaceManager, file.path, file.name, property.id, value, (message) =>
		host.toastError(`Could not save ${propertyLabel(property)} for ${file.name}: ${message}`)
	);
}

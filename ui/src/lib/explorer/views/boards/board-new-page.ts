// "New page" in a board column or cell: the markdown file's dialog, then its values in one batch.
import type { FilterGroup } from '../../view-model/filter-tree';
import type { PropertyDef, PropertyValue } from '$lib/workspace/model/workspace-fields';
import { inferFilterValues, mergeValues } from './board-model';

export interface NewPageHost {
	createPage(afterCreate: (entry: { path: string; name: string }) => Promise<void> | void): Promise<string | undefined>;
	writeValues(path: string, name: string, values: { propertyId: string; value: PropertyValue | null }[]): Promise<boolean>;
	isListed(path: string): boolean;
	notify(kind: 'error' | 'info', title: string, text: string, durationMs: number): void;
}

export async function createBoardPage(host: NewPageHost, explicit: ReadonlyMap<string, PropertyValue>, filter: FilterGroup | null, properties: readonly PropertyDef[]): Promise<string | undefined> {
	const values = mergeValues(explicit, inferFilterValues(filter, properties), properties);
	let written = true;
	const created = await host.createPage(async (entry) => {
		if (values.size === 0) return;
		written = await host.writeValues(entry.path, entry.name, [...values].map(([propertyId, value]) => ({ propertyId, value })));
	});
	if (!created) return undefined;
	if (!written) host.notify('error', 'Page created without Board properties', 'Quorex could not set its initial Board placement.', 8000);
	else if (!host.isListed(created)) host.notify('info', 'New page is hidden by filters', 'The page was created and opened, but it does not match every active filter.', 6000);
	return created;
}

import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import FilterTreeEditor from './FilterTreeEditor.svelte';
import { FilterService } from '../view-model/filter-service.svelte';
import { NO_METADATA, type PropertyDef, type WorkspaceFields } from '../view-model/workspace-fields';

afterEach(() => {
	cleanup();
	document.body.replaceChildren();
});

const properties: PropertyDef[] = [
	{ id: 'done', name: 'Done', type: 'boolean' },
	{ id: 'stars', name: 'Stars', type: 'rating' }
];
const workspace: WorkspaceFields = {
	isInWorkspace: true,
	properties,
	getProperty: (id) => properties.find((p) => p.id === id),
	fileIdForPath: () => undefined,
	getPropertyValueByFileId: () => undefined,
	getPropertyValue: () => undefined
};
const service = () =>
	new FilterService({ workspace: () => workspace, metadata: () => NO_METADATA, metadataColumns: () => [], allMetadataFields: () => [], requestViewValues: () => {} });
const start = ({ operator, value, sizeUnit }: { operator: string; value?: unknown; sizeUnit?: string }) => ({ operator, value, sizeUnit });

// A condition whose field is changed in the editor starts as one added with that field does.
it.each([
	['Size', 'size', { operator: 'eq', value: undefined, sizeUnit: 'MB' }],
	['Done', 'done', { operator: 'is', value: true, sizeUnit: undefined }],
	['Stars', 'stars', { operator: 'eq', value: 1, sizeUnit: undefined }],
	['Name', 'name', { operator: 'contains', value: undefined, sizeUnit: undefined }]
])('choosing %s in the editor gives the condition the defaults a new one gets', async (label, id, expected) => {
	const added = service();
	added.addCondition(id);
	const edited = service();
	edited.addCondition('modified');
	const fields = edited.getAvailableProperties(false);
	render(FilterTreeEditor, { model: edited, fields, nodes: edited.filterGroup.children, logic: 'and', dynamicOptions: () => [] });
	await fireEvent.click(screen.getByRole('button', { name: 'Filter field' }));
	await fireEvent.click(screen.getByRole('option', { name: label }));
	expect(start(edited.conditions[0])).toEqual(start(added.conditions[0]));
	expect(start(added.conditions[0])).toMatchObject(expected);
});

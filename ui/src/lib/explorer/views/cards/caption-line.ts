// What one caption line under a tile draws for a Workspace property or metadata column, and its
// tooltip. Null is a blank line (left out at natural height).
import type { PropertyDef, PropertyOption, PropertyValue } from '$lib/workspace/model/workspace-fields';
import { formatRelationTargetNames, relationTargetIcon, relationTargetIdentity } from '$lib/workspace/interface/relations/relation-targets';
import { rollupResultPresentation } from '$lib/workspace/rollup/rollup-presentation';
import type { metadataCellView } from '../../view-model/cells';
import { thumbnailCaptionSelectedOptions } from '../../view-model/metadata-value-cache.svelte';

export type CaptionLine =
	| { kind: 'text'; text: string }
	| { kind: 'chips'; options: readonly PropertyOption[]; text: string }
	| { kind: 'stars'; rating: number; text: string }
	| { kind: 'check'; checked: boolean; text: 'Yes' | 'No' }
	| { kind: 'relation'; targets: readonly { key: string; name: string; icon: string }[]; text: string };

const OPTION_TYPES = new Set(['select', 'status', 'multi-select', 'tags']);
const text = (value: string): CaptionLine | null => (value === '' ? null : { kind: 'text', text: value });

export interface PropertyCaptionContext {
	/** On cards option values show as chips. */
	cards: boolean;
	showFileExtensions: boolean;
	/** The cell's display text, for the types drawn as text. */
	plainText: string;
}

/** A property column's line from the file's cell. */
export function propertyCaptionLine(
	property: PropertyDef,
	cell: { value: PropertyValue | undefined; loading: boolean },
	context: PropertyCaptionContext
): CaptionLine | null {
	const value = cell.value;
	if (property.type === 'rollup') {
		const shown = rollupResultPresentation(cell.loading ? { status: 'loading' } : { status: 'ready', value: value ?? null }, property.config, {
			showFileExtensions: context.showFileExtensions
		});
		switch (shown.kind) {
			case 'pending':
			case 'error':
			case 'unavailable':
				return text(shown.label);
			case 'options':
				return { kind: 'chips', options: shown.options, text: shown.tooltip };
			case 'blank':
				return null;
			default:
				return text(shown.text);
		}
	}
	if (!value) return null;
	if (property.type === 'rating') {
		const rating = value.valueNumber ?? 0;
		return rating > 0 ? { kind: 'stars', rating, text: String(rating) } : null;
	}
	if (property.type === 'boolean') {
		if (value.valueBoolean === null || value.valueBoolean === undefined) return null;
		return { kind: 'check', checked: value.valueBoolean, text: value.valueBoolean ? 'Yes' : 'No' };
	}
	if (property.type === 'relation') {
		const targets = value.relations ?? [];
		if (targets.length === 0) return null;
		const names = formatRelationTargetNames(targets, { showFileExtensions: context.showFileExtensions });
		return {
			kind: 'relation',
			targets: targets.map((t, i) => ({ key: relationTargetIdentity(t), name: names[i], icon: relationTargetIcon(t) })),
			text: names.join(', ')
		};
	}
	if (context.cards && OPTION_TYPES.has(property.type)) {
		const options = thumbnailCaptionSelectedOptions(property, value);
		if (options.length > 0) return { kind: 'chips', options, text: options.map((o) => o.value).join(', ') };
	}
	return text(context.plainText);
}

/** A metadata column's line from the Details metadata cell view of the file. */
export function metadataCaptionLine(view: ReturnType<typeof metadataCellView>): CaptionLine | null {
	switch (view.kind) {
		case 'loading':
			return text('…');
		case 'text':
			return text(view.value);
		case 'html':
			return text(view.text);
		case 'number':
			return view.value === null ? null : text(String(view.value));
		case 'boolean':
			return { kind: 'check', checked: view.value, text: view.value ? 'Yes' : 'No' };
		default:
			return null;
	}
}

/** "Label: value", or the label alone for a blank line. */
export const captionTooltip = (label: string, line: CaptionLine | null) => (line ? `${label}: ${line.text}` : label);

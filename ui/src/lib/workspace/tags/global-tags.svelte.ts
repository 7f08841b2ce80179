// The profile's one catalog of tags, offered as the options of every Tags property.
import type { PropertyOption } from '../model/workspace-fields';
import type { WorkspaceChannel } from '../model/workspace-types';

export interface GlobalTagRecord {
	tagId: string;
	label: string;
	icon?: string | null;
	colorJson?: string | null;
}

export type TagColor = { kind: 'theme'; token: string } | { kind: 'rgb'; r: number; g: number; b: number };

const THEME_TOKENS = new Set(['gray', 'brown', 'orange', 'yellow', 'green', 'blue', 'purple', 'pink', 'red']);
const GRAY: TagColor = { kind: 'theme', token: 'gray' };
const byte = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 255;

/** A stored colour, older bare forms included; anything else is theme gray. */
export function parseTagColor(colorJson: string | null | undefined): TagColor {
	if (!colorJson) return GRAY;
	let value: unknown;
	try {
		value = JSON.parse(colorJson);
	} catch {
		value = colorJson;
	}
	if (typeof value === 'string') return THEME_TOKENS.has(value) ? { kind: 'theme', token: value } : GRAY;
	const v = value as { kind?: unknown; token?: unknown; r?: unknown; g?: unknown; b?: unknown } | null;
	if (!v || typeof v !== 'object') return GRAY;
	if (v.kind === 'theme') return typeof v.token === 'string' && THEME_TOKENS.has(v.token) ? { kind: 'theme', token: v.token } : GRAY;
	if ((v.kind === 'rgb' || v.kind === undefined) && byte(v.r) && byte(v.g) && byte(v.b)) return { kind: 'rgb', r: v.r, g: v.g, b: v.b };
	return GRAY;
}

const entryOf = (r: GlobalTagRecord, sortOrder: number): PropertyOption => ({
	id: r.tagId,
	value: r.label,
	icon: r.icon ?? null,
	color: parseTagColor(r.colorJson) as unknown as string,
	sortOrder
});

export class GlobalTagsService {
	tags = $state.raw<PropertyOption[]>([]);
	readonly #channel: WorkspaceChannel;
	#load: Promise<void> | null = null;

	constructor(channel: WorkspaceChannel) {
		this.#channel = channel;
	}

	init(): void {
		this.#load ??= this.refresh();
	}

	ready(): Promise<void> {
		this.init();
		return this.#load!;
	}

	/** A failed load keeps the catalog as it was. */
	async refresh(): Promise<void> {
		try {
			const records = await this.#channel.invoke<GlobalTagRecord[]>('list_global_tags_cmd', { includeRetired: false });
			if (Array.isArray(records)) this.tags = records.map(entryOf);
		} catch {
			// Keep the last good catalog.
		}
	}

	async upsertOption(option: { id: string; value: string; icon?: string | null; color?: unknown }): Promise<PropertyOption | undefined> {
		try {
			const record = await this.#channel.invoke<GlobalTagRecord>('upsert_global_tag_cmd', {
				request: { tagId: option.id, label: option.value, icon: option.icon ?? null, colorJson: option.color == null ? null : JSON.stringify(option.color) }
			});
			const next = [...this.tags];
			const at = next.findIndex((t) => t.id === record.tagId);
			if (at >= 0) next[at] = entryOf(record, at);
			else next.push(entryOf(record, next.length));
			this.tags = next.map((t, i) => ({ ...t, sortOrder: i }));
			return this.tags.find((t) => t.id === record.tagId);
		} catch {
			return undefined;
		}
	}

	async retireTag(tagId: string): Promise<boolean> {
		try {
			await this.#channel.invoke('retire_global_tag_cmd', { tagId });
		} catch {
			return false;
		}
		this.tags = this.tags.filter((t) => t.id !== tagId).map((t, i) => ({ ...t, sortOrder: i }));
		return true;
	}
}

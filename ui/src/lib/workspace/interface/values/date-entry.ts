// The date picker's state against the stored value: a range is written once both ends are picked.
import type { DatePickerAdvancedValue } from 'brenmoor-ui';
import type { PropertyValue } from '../../model/workspace-fields';

/** The end is switched on and the start picked, the end not yet: held by the editor, not written. */
export const awaitsRangeEnd = (picked: DatePickerAdvancedValue): boolean => picked.includeEndDate && !!picked.startDate && !picked.endDate;

/** The value a picker state writes; the end only while it is switched on and picked. */
export function pickedDateValue(picked: DatePickerAdvancedValue, toStored: (date: Date | null, withTime: boolean) => number | null): PropertyValue {
	return {
		valueDate: toStored(picked.startDate, picked.includeTime),
		valueDateEnd: picked.includeEndDate ? toStored(picked.endDate, picked.includeTime) : null,
		valueDateIncludeTime: picked.includeTime ? true : null
	};
}

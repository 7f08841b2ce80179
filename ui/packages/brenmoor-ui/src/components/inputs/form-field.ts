/** The attributes a form field hands to the one control it frames. */
export interface FormFieldControlAttributes {
	id: string;
	'aria-describedby'?: string;
	'aria-invalid'?: 'true';
	'aria-required'?: 'true';
}

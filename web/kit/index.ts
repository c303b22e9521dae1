// The page's own kit: every screen builds its dialogs and forms from these.
export { FormButtons, Pager } from './Buttons';
export { ConfirmDialog, TypedWordField, type ConfirmDialogProps } from './Confirm';
export { DatePicker, type DatePickerProps } from './DatePicker';
export { CloseButton, Dialog, DialogFrame, useDialogKeys, type DialogFrameProps, type DialogProps } from './Dialog';
export { EmptyState } from './EmptyState';
export { Field, FieldMessage, Form, NumberInput, OptionSelect, Select, TextArea, TextInput, TriStateCheckbox } from './Field';
export { ListFooter } from './ListFooter';
export { LongSelect, type LongSelectProps } from './LongSelect';
export { pageHolding, pageOf, rowsFilling, type ListWindow } from './listWindow';
export { PageHeading } from './PageHeading';
export { TabBar } from './TabBar';
export * from './styles';
export { MSG_AMOUNT, MSG_DATE, MSG_EMAIL, MSG_NUMBER, MSG_REQUIRED, MSG_URL, hasProblems, isBlank, isEmail, isTypedWord, isWebAddress, toLatinDigits, type Problems } from './fieldRules';
export { useCheckedForm, useFieldMessages } from './useFieldMessages';
export { STACKED_TABLE, STACKED_TABLE_BOX, STACK_WHOLE, STACK_WIDE, stackedLabels } from './stackedTable';
export { useRowsInView, type RowShape, type RowsInView } from './useRowsInView';
